// DebugTexts.h: status texts drawn over the game view (frame statistics, debug controllers,
// scripts).
//
// Two kinds: per-frame texts (`Add`), packed as records into one byte buffer that is drawn and
// emptied by every `Flush` and reused (its storage kept), and global lines (`AddGlobal`), numbered
// slots that stay until replaced or removed. A record is colour index, scale and column (one signed
// byte each) and the text with its terminating zero. `Flush` draws, through the debug-draw seam
// (DebugDraw.h), a translucent panel and every line with a drop shadow; a record with column 0
// starts a new line 14 x scale pixels lower, others continue the line at column x 5 + 10 pixels.
//
// Scripts reach the module through the global "debugtext" (class "DebugTexts", methods "Add" and
// "AddGlobal"; their bodies and the publishing are in script/DebugTextsScript.cpp). A script's
// text is always passed through "%s", never used as a format.
//
// Any thread may add and remove texts (scripts run on the map-loading task too) while the main
// thread draws them: every operation takes the module's lock. The buffers below are read by tests
// only while no other thread uses the module.
#pragma once

#include <cstdarg>

#include "base/Types.h"
#include "foundation/scClass.h"

class luaParams;

struct DebugTextsParams {
    int32_t column = 0;  // the text starts column x 5 + 10 pixels from the left; 0 starts a new line
    int32_t scale = 1;   // text scale and the multiple of the 14-pixel line height
    int32_t color = 0;   // 0 white, 1 light grey, 2 red, 3 pale yellow, 4 orange, 5 green
};

class DebugTexts : public scClass {
public:
    static constexpr int32_t kFormatBuffer = 1024;
    static constexpr int32_t kBufferStep = 1024;
    // Global slots beyond this index are refused (a script's index could otherwise ask for an
    // array of any size).
    static constexpr int32_t kMaxGlobalSlots = 4096;
    static constexpr float kLineHeight = 14.0f;
    static constexpr float kTop = 48.0f;

    // printf rules into a 1024-byte buffer (a longer text is cut there), stored as a record.
    static void Add(const DebugTextsParams& params, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Column 0, scale 1, colour 0.
    static void Add(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Sets global line `index` (-1: the first empty slot, else a new one at the end); indices below
    // -1 or from kMaxGlobalSlots on are ignored.
    static void AddGlobal(int32_t index, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Empties the slot (the slot array keeps its size); other indices are ignored.
    static void RemoveGlobal(int32_t index);
    // Draws the panel, the global lines and the per-frame texts, then empties the per-frame buffer.
    static void Flush();
    // Creates the instance and publishes it as the script global "debugtext" (once).
    static void Initialize();
    // Frees every text, sets "debugtext" to nil and deletes the instance.
    static void Destroy();

    // The script class "DebugTexts" with its global and methods.
    static void DeclareScriptClass();
    // debugtext:Add(number | string [, number | anything]).
    void Add(luaParams& params);
    // debugtext:AddGlobal(index, number | string [, number | anything]).
    void AddGlobal(luaParams& params);

    static char* s_text_buffer;
    static int32_t s_text_buffer_size;
    static int32_t s_text_buffer_offset;
    static char** s_global_buffers;
    static int32_t s_global_buffers_count;
    static DebugTexts* s_instance;

protected:
    static void StoreText(const DebugTextsParams& params, const char* text);

private:
    static void AddV(const DebugTextsParams& params, const char* format, va_list args);
    static void FreeTexts();
    static void PublishScriptGlobal();
    static void RemoveScriptGlobal();
};
