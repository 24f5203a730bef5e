// The digests beside the coreutils programs, on the same bytes.
//
// A program's time includes its start and its reading from the page cache. One that is linked to a crypto library may
// use the processor's hash instructions, and is then no fair peer.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "side_by_side.h"
#include "vantil/digest/message_digest.h"

namespace vtl::bench {
namespace {

constexpr uint32_t kMessageBytes = 64 << 20;

void digest(benchmark::State& state, vtl_MessageDigestAlgorithm algorithm, const std::string& program) {
  std::vector<uint64_t> message(kMessageBytes / sizeof(uint64_t));
  std::generate(message.begin(), message.end(), std::mt19937_64(1));
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::tmpfile(), std::fclose);
  if (!file || std::fwrite(message.data(), kMessageBytes, 1, file.get()) != 1 || std::fflush(file.get()) != 0) {
    return state.SkipWithError("cannot write the message to a file");
  }
  const std::string command = program + " /dev/fd/" + std::to_string(fileno(file.get())) + " >/dev/null";
  if (std::system(command.c_str()) != 0) return state.SkipWithError("cannot run the peer");

  BenchHeap heap;
  uint8_t out[64];
  sideBySide(
      state,
      [&] {
        return vtl_MessageDigest_getDigest(heap.env(), nullptr, algorithm, out, sizeof out, message.data(),
                                           kMessageBytes);
      },
      [&] { benchmark::DoNotOptimize(std::system(command.c_str())); });
  state.SetBytesProcessed(state.iterations() * kMessageBytes);
}

void md5(benchmark::State& state) { digest(state, VTL_MESSAGE_DIGEST_MD5, "md5sum"); }
void sha1(benchmark::State& state) { digest(state, VTL_MESSAGE_DIGEST_SHA1, "sha1sum"); }
void sha256(benchmark::State& state) { digest(state, VTL_MESSAGE_DIGEST_SHA256, "sha256sum"); }
void sha512(benchmark::State& state) { digest(state, VTL_MESSAGE_DIGEST_SHA512, "sha512sum"); }
BENCH_ROW(md5);
BENCH_ROW(sha1);
BENCH_ROW(sha256);
BENCH_ROW(sha512);

}  // namespace
}  // namespace vtl::bench
