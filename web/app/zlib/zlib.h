#pragma once
// The one zlib function the game uses (the replay file's CRC-32), for the web
// build, which has no zlib: the same checksum, from zlib_crc32.cpp.
#include <cstddef>

typedef unsigned long uLong;
typedef unsigned int uInt;
typedef unsigned char Bytef;

uLong crc32(uLong crc, const Bytef* buf, uInt len);
