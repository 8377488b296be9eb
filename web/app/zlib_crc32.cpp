// CRC-32 as zlib computes it (reflected, polynomial 0xedb88320), for zlib/zlib.h.
#include "zlib/zlib.h"

uLong crc32(uLong crc, const Bytef* buf, uInt len) {
    static unsigned long table[256];
    if (!table[1]) {
        for (unsigned long i = 0; i < 256; ++i) {
            unsigned long c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320ul ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    }
    if (!buf) return 0;
    unsigned long c = crc ^ 0xfffffffful;
    for (uInt i = 0; i < len; ++i) c = table[(c ^ buf[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xfffffffful;
}
