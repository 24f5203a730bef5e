/*
 * Runs the same tests over every algorithm in a table of known digests. The fixture initialises
 * one digest object on the test heap, and finish ends a message and returns its digest, after
 * which the object must be ready for the next message without a reset. Further tests look inside
 * the state, put it in a caller's buffer and make initialisation fail. A last test compares the
 * one-shot hash with the SHA-1 row.
 */
#include "vantil/digest/message_digest.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/test_heap.h"
#include "vantil/digest/hash.h"

namespace vtl::test {
namespace {

struct Case {
  const char* name;
  vtl_MessageDigestAlgorithm algorithm;
  int32_t stateBytes;
  uint32_t wordBytes;
  // The size of the chaining value before any truncation: Sha224 keeps 32 bytes but publishes 28.
  uint32_t fullBytes;
  // The published digests of "", "abc" and a million times "a".
  std::string empty, abc, millionA;
  /// The digest of the digests of 0 to 299 times "a", from Python's hashlib.
  std::string allLengths;

  // Two hex digits spell one byte, so the 56 digits of Sha224 give 28.
  uint32_t standardBytes() const { return abc.size() / 2; }
};

// The rows follow the values of the algorithm constants, because the last test uses one as an
// index. The names become test names, so they hold letters and digits only.
const Case kCases[] = {
    {"Md5", VTL_MESSAGE_DIGEST_MD5, 80, 4, 16, "d41d8cd98f00b204e9800998ecf8427e", "900150983cd24fb0d6963f7d28e17f72",
     "7707d6ae4e027c70eea2a935c2296f21", "4a0125a7ff7488a489fe225c37fc99fc"},
    {"Sha1", VTL_MESSAGE_DIGEST_SHA1, 340, 4, 20, "da39a3ee5e6b4b0d3255bfef95601890afd80709",
     "a9993e364706816aba3e25717850c26c9cd0d89d", "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
     "59fd9a7a8ec7eb10d31fe6c625152f122c4e1606"},
    {"Sha224", VTL_MESSAGE_DIGEST_SHA224, 288, 4, 32, "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f",
     "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7",
     "20794655980c91d8bbb4c1ea97618a4bf03f42581948b2ee4ee7ad67",
     "1b22bc28d273be0efedaba513176d1be5d60188c91a9fb60da750d9b"},
    {"Sha256", VTL_MESSAGE_DIGEST_SHA256, 288, 4, 32,
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
     "80e953e3b006c4bab43fd5d792f8bd29c122f6cf1497318365fe66bf2d61398d"},
    {"Sha384", VTL_MESSAGE_DIGEST_SHA384, 704, 8, 64,
     "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7",
     "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985",
     "3e67e819ed3728f536cb6fdeeca3192d03c9330d9f59d3fd761a9da151e9b7cd74090f102bd163b4ac6bf95562bce2d9"},
    {"Sha512", VTL_MESSAGE_DIGEST_SHA512, 704, 8, 64,
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
     "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
     "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
     "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
     "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b",
     "31c336adab577370612bbdd2a77b25de07ec8389de752295ba890ce160fc8065"
     "4d34f23f93a5819b359f2a8ef15f3f274cbfa5becc521e5728397d60265ffb21"},
    {"Sha512To224", VTL_MESSAGE_DIGEST_SHA512_224, 704, 8, 64,
     "6ed0dd02806fa89e25de060c19d3ac86cabb87d6a0ddd05c333b84f4",
     "4634270f707b6a54daae7530460842e20e37ed265ceee9a43e8924aa",
     "37ab331d76f0d36de422bd0edeb22a28accd487b7a8453ae965dd287",
     "758d446c22e70db8aa6d0f7a01ac140ae34e9ff6628d1f7f67fec276"},
    {"Sha512To256", VTL_MESSAGE_DIGEST_SHA512_256, 704, 8, 64,
     "c672b8d1ef56ed28ab87c3622c5114069bdd3ad7b8f9737498d0c01ecef0967a",
     "53048e2681941ef99b2e29b76b4c7dabe4c2d0c634fc6d46e0e2f13107e7af23",
     "9a59a052930187a97038cae692f30708aa6491923ef5194394dc68d56c74fb21",
     "b16964925617cd82ce7a0790d30639c3d98b22494d99fc6de2ec271a89696b73"},
};

std::string hex(const std::string& bytes) {
  std::string text;
  // Taking each byte as unsigned keeps the shift in range: 0xA5 gives indices 10 and 5, hence
  // "a5".
  for (const uint8_t byte : bytes) text += {"0123456789abcdef"[byte >> 4], "0123456789abcdef"[byte & 15]};
  return text;
}

class Digest : public HeapTest, public testing::WithParamInterface<Case> {
 protected:
  Digest() {
    EXPECT_OK(vtl_construct_MessageDigest(&md, env));
    EXPECT_OK(vtl_MessageDigest_init(&md, nullptr, param.algorithm));
  }
  ~Digest() override { EXPECT_OK(vtl_destruct_MessageDigest(&md)); }

  std::string finish(const std::string& rest) {
    std::string out(param.standardBytes(), '?');
    md.digest(&md, out.data(), out.size(), rest.data(), rest.size());
    return out;
  }

  /// The chaining value as a digest would spell it.
  std::string chainingValue() const {
    // The chaining value fills the end of the state: bytes 256 to 287 of 288 for Sha256.
    std::string bytes(md.state + param.stateBytes - param.fullBytes, md.state + param.stateBytes);
    if (param.algorithm == VTL_MESSAGE_DIGEST_MD5) return bytes;
    // MD5 spells its words low byte first, as a little-endian machine stores them. The SHA digests
    // spell them high byte first, so each word is turned round by itself.
    for (auto word = bytes.begin(); word != bytes.end(); word += param.wordBytes)
      std::reverse(word, word + param.wordBytes);
    return bytes;
  }

  const Case& param = GetParam();
  vtl_MessageDigest md;
};

TEST_P(Digest, GivesThePublishedVectorsWholeAndInRandomPieces) {
  EXPECT_EQ(hex(finish("")), param.empty);
  EXPECT_EQ(hex(finish("abc")), param.abc);
  const std::string million(1'000'000, 'a');
  EXPECT_EQ(hex(finish(million)), param.millionA);

  std::mt19937 random(1);
  size_t fed = 0;
  // The piece is drawn inside the condition. The one that would reach the end is dropped, which
  // leaves 1 to 399 bytes for finish. Pieces of length 0 occur too.
  for (size_t piece; fed + (piece = random() % 400) < million.size(); fed += piece)
    md.update(&md, &million[fed], piece);
  EXPECT_EQ(hex(finish(million.substr(fed))), param.millionA);
}

TEST_P(Digest, PadsEveryLengthAndKeepsPiecesInOrder) {
  std::string digests;
  for (int length = 0; length < 300; ++length) digests += finish(std::string(length, 'a'));
  // A block has 64 or 128 bytes, so these pieces fall short of a block, fill one exactly, run just
  // past one and span several. The digests are varied data, so bytes taken out of order would
  // show, as they would not in a row of "a".
  for (const size_t piece : {1, 7, 64, 129, 1000}) {
    for (size_t fed = 0; fed < digests.size(); fed += piece) {
      md.update(&md, &digests[fed], std::min(piece, digests.size() - fed));
    }
    EXPECT_EQ(hex(finish("")), param.allLengths) << "in pieces of " << piece;
  }
}

// Pretends that nearly 4 GiB have gone by, and compares with the same message padded by hand.
TEST_P(Digest, CountsPastFourGibibytesAndWritesTheWholeChainingValue) {
  const std::string block(16 * param.wordBytes, 'x');
  std::string padding(block.size(), '\0');
  padding[0] = '\x80';
  // The length field ends the block, and its byte of weight 2^32 must hold 8. MD5 writes the field
  // low byte first, which puts that byte at 64 - 4 = 60; the others write it high byte first, at
  // 64 - 5 = 59 or 128 - 5 = 123.
  padding[padding.size() - (param.algorithm == VTL_MESSAGE_DIGEST_MD5 ? 4 : 5)] = 8;  // 2^35 bits
  md.update(&md, (block + padding).data(), 2 * block.size());
  // Given 100 bytes of room, digest writes the untruncated chaining value and leaves the rest as
  // it was.
  const std::string expected = chainingValue() + std::string(100 - param.fullBytes, '?');

  md.reset(&md);
  // For a block of 64 this is 4294967232, so the block that follows brings the count to exactly
  // 2^32 bytes. Being a multiple of the block size, it leaves the position within a block at 0.
  md.byteCount = -static_cast<uint32_t>(block.size());
  std::string out(100, '?');
  md.digest(&md, out.data(), out.size(), block.data(), block.size());
  EXPECT_EQ(hex(out), hex(expected));
  EXPECT_EQ(hex(finish("abc")), param.abc);
}

TEST_P(Digest, IgnoresNullDataAndFinishesWithoutAnOutput) {
  // Even without an output the message is over, so its nine bytes must not reach the next digest.
  // The null update must not count its 5 bytes either.
  md.digest(&md, nullptr, 16, "forgotten", 9);
  md.update(&md, nullptr, 5);
  EXPECT_EQ(hex(finish("abc")), param.abc);
}

TEST_P(Digest, WorksInACallersBufferAtAnyAddress) {
  ASSERT_EQ(vtl_MessageDigest_getBufferSize(param.algorithm), param.stateBytes);
  std::vector<uint8_t> buffer(1 + param.stateBytes, 0xA5);
  ASSERT_OK(vtl_MessageDigest_init(&md, &buffer[1], param.algorithm));
  EXPECT_EQ(heap.used(), 0u);
  // Apart from the chaining value, init has to clear the 0xA5 bytes, at least 64 of them for Md5.
  EXPECT_GE(std::count(buffer.begin(), buffer.end(), 0), param.stateBytes - param.fullBytes);
  EXPECT_EQ(hex(finish("abc")), param.abc);

  const std::vector<uint8_t> before = buffer;
  EXPECT_OK(vtl_MessageDigest_recycle(&md));
  // Recycling must leave the caller's memory alone.
  EXPECT_EQ(buffer, before);
}

TEST_P(Digest, ReportsAFailedInit) {
  EXPECT_EQ(vtl_MessageDigest_getBufferSize(8), -1);
  EXPECT_EQ(vtl_MessageDigest_init(&md, nullptr, 8), VTL_STATUS_UNSUPPORTED);
  // The failed init also lets go of the state that the fixture had set up, and keeps only the
  // environment.
  EXPECT_TRUE(heap.used() == 0 && !md.state && !md.update && md.env == env);

  std::string out(param.standardBytes(), '?');
  const auto digestWith = [&](vtl_MessageDigestAlgorithm algorithm) {
    return vtl_MessageDigest_getDigest(env, nullptr, algorithm, out.data(), out.size(), "abc", 3);
  };
  EXPECT_EQ(digestWith(8), VTL_STATUS_UNSUPPORTED);
  EXPECT_EQ(out, std::string(out.size(), '?'));
  EXPECT_GT(expectCleanFailuresUntilItFits(env, [&] { return digestWith(param.algorithm); }), 0);
  EXPECT_EQ(hex(out), param.abc);
}

INSTANTIATE_TEST_SUITE_P(, Digest, testing::ValuesIn(kCases), [](const auto& row) { return row.param.name; });

TEST(OneShotHash, IsSha1) {
  const Case& sha1 = kCases[VTL_MESSAGE_DIGEST_SHA1];
  std::string out(21, '?');
  EXPECT_OK(vtl_hash(out.data(), nullptr, 0));
  // The 21st byte lies beyond the 20 of the digest and must still be the filler.
  EXPECT_EQ(hex(out), sha1.empty + hex("?"));
  EXPECT_OK(vtl_hash(out.data(), "abc", 3));
  EXPECT_EQ(hex(out), sha1.abc + hex("?"));
}

}  // namespace
}  // namespace vtl::test
