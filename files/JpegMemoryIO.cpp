/*
 * Connects libjpeg to memory: compressed output passes through a staging buffer into a caller's
 * block, input is copied out of a caller's block piece by piece, and fatal errors leave by a long
 * jump. Each manager starts with the library's public struct, so the callbacks can cast the
 * library's pointer back to the whole record. The trap must be armed before the codec record is
 * created, since creating it can already fail. The stored count is complete only after the finish
 * call has flushed the last piece.
 */
#include "files/JpegMemoryIO.h"

#include <cstring>

#include <jerror.h>

namespace {

struct MemoryDestination {
  jpeg_destination_mgr pub;
  unsigned char* block;
  size_t capacity;
  size_t stored;
  JOCTET* staging;  // kJpegStepBytes, from the per-image pool
};

struct MemorySource {
  jpeg_source_mgr pub;
  const unsigned char* data;
  size_t length;
  size_t position;
  JOCTET buffer[kJpegStepBytes];
  boolean startOfFile;
};

// ---- Error handler ----------------------------------------------------------

void errorExit(j_common_ptr cinfo) {
  auto* trap = reinterpret_cast<JpegErrorTrap*>(cinfo->err);
  // The trap lies in the frame that armed it, outside the record's pools, so the code and the jump
  // buffer survive jpeg_destroy.
  trap->messageCode = cinfo->err->msg_code;
  jpeg_destroy(cinfo);
  std::longjmp(trap->jump, 1);
}

// Other warnings, such as stray bytes before a marker, are let pass and decoding goes on.
bool isDamagedScanData(int messageCode) {
  return messageCode == JWRN_HIT_MARKER || messageCode == JWRN_HUFF_BAD_CODE ||
         messageCode == JWRN_ARITH_BAD_CODE || messageCode == JWRN_MUST_RESYNC || messageCode == JWRN_JPEG_EOF;
}

// Level -1 is a warning; the rest are trace messages, never shown.
void emitMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->is_decompressor && isDamagedScanData(cinfo->err->msg_code)) errorExit(cinfo);
}

// The library calls this as it starts an image; the trap's own messageCode is left alone.
void resetErrorManager(j_common_ptr cinfo) {
  cinfo->err->num_warnings = 0;
  cinfo->err->msg_code = 0;
}

// ---- Destination ------------------------------------------------------------

MemoryDestination* destinationOf(j_compress_ptr cinfo) { return reinterpret_cast<MemoryDestination*>(cinfo->dest); }

// Appends count staged bytes to the block, or raises the write error first.
void appendStaged(j_compress_ptr cinfo, size_t count) {
  MemoryDestination* dest = destinationOf(cinfo);
  // ERREXIT does not return, so the copy is never reached without room. stored never exceeds
  // capacity, so the subtraction cannot wrap: with a capacity of 10000 and 8192 stored, 1808 are
  // left and a full step of 4096 fails.
  if (count > dest->capacity - dest->stored) ERREXIT(cinfo, JERR_FILE_WRITE);
  std::memcpy(dest->block + dest->stored, dest->staging, count);
  dest->stored += count;
}

void offerStaging(MemoryDestination* dest) {
  dest->pub.next_output_byte = dest->staging;
  dest->pub.free_in_buffer = kJpegStepBytes;
}

void initDestination(j_compress_ptr cinfo) {
  MemoryDestination* dest = destinationOf(cinfo);
  // The staging buffer lasts for one image, while the manager pointing to it is permanent, so each
  // start of a compression allocates it anew.
  dest->staging = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kJpegStepBytes));
  offerStaging(dest);
}

// The library calls this when the buffer is full and expects all of it to be taken, whatever
// free_in_buffer says. TRUE tells it to go on without suspending.
boolean emptyOutputBuffer(j_compress_ptr cinfo) {
  appendStaged(cinfo, kJpegStepBytes);
  offerStaging(destinationOf(cinfo));
  return TRUE;
}

// Stores the unfilled last step: with 1000 bytes still free, 3096 are appended. This too can raise
// the write error.
void termDestination(j_compress_ptr cinfo) {
  appendStaged(cinfo, kJpegStepBytes - destinationOf(cinfo)->pub.free_in_buffer);
}

// ---- Source -------------------------------------------------------------------

MemorySource* sourceOf(j_decompress_ptr cinfo) { return reinterpret_cast<MemorySource*>(cinfo->src); }

void initSource(j_decompress_ptr cinfo) { sourceOf(cinfo)->startOfFile = TRUE; }

// A block of 10000 bytes is served as 4096, 4096 and 1808; the next call raises the read error
// instead of supplying a made-up end marker.
boolean fillInputBuffer(j_decompress_ptr cinfo) {
  MemorySource* src = sourceOf(cinfo);
  size_t remaining = src->length - src->position;
  if (remaining == 0) ERREXIT(cinfo, JERR_FILE_READ);
  size_t piece = remaining < kJpegStepBytes ? remaining : kJpegStepBytes;
  std::memcpy(src->buffer, src->data + src->position, piece);
  src->position += piece;
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = piece;
  src->startOfFile = FALSE;
  return TRUE;
}

// A skip may run over several pieces: with 100 bytes buffered and 5000 to skip, two refills follow
// and the pointer moves 804 bytes into the second. A skip past the end of the data meets the read
// error in fillInputBuffer.
void skipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  MemorySource* src = sourceOf(cinfo);
  auto left = size_t(count);
  while (left > src->pub.bytes_in_buffer) {
    left -= src->pub.bytes_in_buffer;
    fillInputBuffer(cinfo);
  }
  src->pub.next_input_byte += left;
  src->pub.bytes_in_buffer -= left;
}

void termSource(j_decompress_ptr) {}

// An existing manager is cast without a check, so a record must not have been given another kind
// of source or destination before.
template <typename Manager, typename Record>
Manager* permanentManager(Record cinfo, void* existing) {
  if (existing) return static_cast<Manager*>(existing);
  return static_cast<Manager*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(Manager)));
}

}  // namespace

jpeg_error_mgr* ArmJpegErrorTrap(JpegErrorTrap* trap) {
  jpeg_error_mgr* manager = &trap->manager;
  std::memset(manager, 0, sizeof *manager);
  manager->error_exit = errorExit;
  manager->emit_message = emitMessage;
  manager->output_message = nullptr;
  manager->format_message = nullptr;
  manager->reset_error_mgr = resetErrorManager;
  manager->msg_code = 0;
  manager->trace_level = 0;
  manager->num_warnings = 0;
  manager->jpeg_message_table = nullptr;
  manager->last_jpeg_message = 0;
  trap->messageCode = 0;
  return manager;
}

void jpeg_memory_dest(j_compress_ptr cinfo, unsigned char* block, size_t capacity) {
  auto* dest = permanentManager<MemoryDestination>(cinfo, cinfo->dest);
  cinfo->dest = &dest->pub;
  dest->pub.init_destination = initDestination;
  dest->pub.empty_output_buffer = emptyOutputBuffer;
  dest->pub.term_destination = termDestination;
  dest->block = block;
  dest->capacity = capacity;
  dest->stored = 0;
}

void jpeg_memory_dest_query(j_compress_ptr cinfo, size_t* count) { *count = destinationOf(cinfo)->stored; }

void jpeg_memory_src(j_decompress_ptr cinfo, const unsigned char* data, size_t length) {
  auto* src = permanentManager<MemorySource>(cinfo, cinfo->src);
  cinfo->src = &src->pub;
  src->pub.init_source = initSource;
  src->pub.fill_input_buffer = fillInputBuffer;
  src->pub.skip_input_data = skipInputData;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = termSource;
  src->pub.next_input_byte = nullptr;
  // An empty buffer makes the decoder's first read call fillInputBuffer.
  src->pub.bytes_in_buffer = 0;
  src->data = data;
  src->length = data ? length : 0;
  src->position = 0;
}
