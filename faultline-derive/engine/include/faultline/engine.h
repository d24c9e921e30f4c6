/* The engine's C ABI: one entry and one free function. Nothing unwinds across it. */
#ifndef FAULTLINE_ENGINE_H
#define FAULTLINE_ENGINE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A byte buffer owned by the engine. */
typedef struct faultline_buffer {
  uint8_t* data;
  size_t len;
} faultline_buffer;

/* Expands one derive. `input` is a wire buffer holding the item's tokens (see wire.h). On return
 * `*output` holds a wire buffer of the output tokens and the spans the engine derived; it is
 * always well formed, also when the answer is a compile error. Returns 0 when the input buffer
 * was well formed; 1 when it was not (the output then holds one compile error naming the engine
 * and no input span); 2 when `output` is null; 3 when the output could not be allocated (then
 * `output->data` is null). Release the output with faultline_buffer_free. */
int faultline_derive_expand(const uint8_t* input, size_t input_len, faultline_buffer* output);

/* Releases a buffer returned by faultline_derive_expand; a null buffer is ignored. */
void faultline_buffer_free(faultline_buffer buffer);

#ifdef __cplusplus
}
#endif

#endif
