// libjpeg's data source, data destination and error handler over memory
// blocks that the caller owns.
//
// The destination stages 4096 bytes at a time and appends them to the
// caller's block; it raises the library's "Output file write error" before
// it would store a byte past the block's capacity, so the stored count never
// exceeds the bytes really in the block. The source serves the block in
// 4096-byte pieces (the last piece may be shorter) and raises "Input file
// read error" when the decoder asks for more than the block holds. Both
// managers come from the record's permanent pool and go with the record.
//
// The error handler never prints. Damaged entropy-coded data (a bad
// Huffman or arithmetic code, a marker or the file's end inside a scan) is
// fatal when decoding: the library would otherwise go on filling every
// block still to come with zeros, as many as the header's size asks,
// whatever few bytes the data holds. On a fatal error it destroys the codec
// record and long-jumps back to the setjmp of its JpegErrorTrap, so each
// call sequence that arms a trap must keep no object with a destructor
// alive across the library calls, and must not touch the record again after
// the jump.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

constexpr size_t kJpegStepBytes = 4096;

struct JpegErrorTrap {
  jpeg_error_mgr manager;  // first, so the library's err pointer is the trap
  std::jmp_buf jump;
  int messageCode;  // the library's message code of the fatal error
};

// Fills the error manager field by field; the result goes into the record's err.
jpeg_error_mgr* ArmJpegErrorTrap(JpegErrorTrap* trap);

// Installs (creating on first use) the memory destination; stored count 0.
void jpeg_memory_dest(j_compress_ptr cinfo, unsigned char* block, size_t capacity);
// The number of bytes stored in the block so far.
void jpeg_memory_dest_query(j_compress_ptr cinfo, size_t* count);

// Installs (creating on first use) the memory source over length bytes at data.
void jpeg_memory_src(j_decompress_ptr cinfo, const unsigned char* data, size_t length);
