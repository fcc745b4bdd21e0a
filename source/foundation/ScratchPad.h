// ScratchPad.h: one process-wide, grow-only scratch buffer that code with large temporary arrays
// (decal building, particle and texture saving, the particle sort) borrows instead of allocating
// each time.
//
// The pad keeps its largest size: a request it can serve returns it unchanged (contents
// undefined to the caller); a larger one replaces it (nothing copied, except by the resize
// forms). Pointers handed out stay valid until the next call that grows the pad. Only `ResetPad`
// shrinks it. Main thread only: code on other threads must not use it.
#pragma once

#include <cstdint>

// A pad of at least `size` bytes.
void* PadAlloc(int32_t size);
// A pad of at least `size` bytes whose first `keep` bytes are those of the current pad.
void* PadResize(int32_t keep, int32_t size);
// Frees the pad.
void ResetPad();
// The pad's size in bytes (0 when none).
int32_t PadSize();

// GroupPadAlloc (unused, size1, &out1, size2, &out2, ..., a null out or a negative size): a pad of
// at least the sum of the sizes (fresh, nothing copied), carved into consecutive blocks.
void* GroupPadAlloc(int32_t unused, ...);
// GroupResize (unused, [negative keep values ...], size1, &out1, ..., ended as above): every
// negative value v keeps -v - 1 more bytes from the pad's start; a first size of 0 does nothing
// and answers null; otherwise as GroupPadAlloc, copying the kept bytes when the pad grows.
void* GroupResize(int32_t unused, ...);
