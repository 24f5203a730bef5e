#include <vantil/image/format.h>

int main(void) { return vtl_Image_getImageFormat("UINT8") != VTL_FORMAT_UINT8; }
