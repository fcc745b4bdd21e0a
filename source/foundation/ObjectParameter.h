// ObjectParameter.h: a self-describing descriptor of one editable value (`ObjectParameter`, with its
// limits `CInfo`) and the text conversions that materials, render parameters and particles share.
//
// A descriptor names a value, says its kind and, for enumerated kinds, lists the names of its
// constants. Particle definitions and the columns of their value tables are described by
// descriptors: the tables turn their stored rows to and from text through them. Every descriptor
// of the system is built once at start-up; none is created per definition. Text fields are fixed
// buffers: texts longer than a field are cut to fit. Conversions never fail loudly: bad numbers
// become 0 (float) or -1 (integer), unknown constants -1.
#pragma once

#include "base/Types.h"

struct COLOR;

// The editor limits of a descriptor. Nothing in the system reads them.
struct CInfo {
    bool flagA = false;
    bool flagB = false;
    float numberA = 0.0f;
    float numberB = 0.0f;
    float numberC = 0.0f;

    CInfo() = default;
    // (lower bound, upper bound, step, has lower bound, has upper bound).
    CInfo(float first, float second, float third, bool firstFlag, bool secondFlag)
        : flagA(secondFlag), flagB(firstFlag), numberA(second), numberB(first), numberC(third)
    {
    }
};

enum ObjectParamType : int32_t {
    OPT_NONE = 0,
    OPT_BOOL = 1,
    OPT_FLOAT = 2,
    OPT_INTEGER = 3,
    OPT_NAME = 4,
    OPT_FILE = 5,
    OPT_FLAGS = 7,
    OPT_COLOR = 8,
    OPT_TEXT = 9,
    OPT_CONSTANT = 14,
};

class ObjectParameter {
public:
    static constexpr int kNameSize = 48;
    static constexpr int kDescriptionSize = 192;
    static constexpr int kValueSize = 1024;
    static constexpr int kCategorySize = 96;
    static constexpr int kDefaultSize = 48;

    ObjectParameter();
    ObjectParameter(const char* name, const char* description, const char* const* constants, int constantCount,
                    const char* defaultText, ObjectParamType kind, const char* category, const CInfo& limits);
    ObjectParameter(const ObjectParameter& other);
    ObjectParameter& operator=(const ObjectParameter& other);
    ~ObjectParameter();

    // Replaces the constant names by copies of `names`.
    void setValues(const char* const* names, const int& count);

    // The raw size of the kind: the bytes a table row stores for one column.
    int GetParamSize() const;
    // Text to raw and raw to text by kind. The raw form of a text-pointer column (kind 9) cannot be
    // held in its four bytes on a 64-bit system; tables that keep texts store them themselves.
    void ConvertToRaw(void* raw, const char* text) const;
    void ConvertFromRaw(const void* raw, char* text) const;

    ObjectParamType Kind() const { return m_kind; }
    const char* Name() const { return m_name; }
    const char* Description() const { return m_description; }
    const char* Category() const { return m_category; }
    const char* Default() const { return m_default; }
    const char* const* Constants() const { return m_constants; }
    int ConstantCount() const { return m_constantCount; }
    const CInfo& Limits() const { return m_limits; }
    // Renames the descriptor (cut to 47 characters).
    void SetName(const char* name);
    void SetDefault(const char* text);

    // Static conversions. Text outputs are written into caller buffers; callers hand buffers of at
    // least 64 bytes for numbers and colours and as large as the longest constant name otherwise.
    static bool ConvertStringToColor(const char* text, COLOR& color);
    static void ConvertColorToString(const COLOR& color, char* text);
    static int ConvertStringToConstant(const char* text, const char* const* names, int count);
    static bool ConvertConstantToString(int index, char* text, const char* const* names, int count,
                                        const char* fallback);
    static int ConvertStringToInteger(const char* text);
    static void ConvertIntegerToString(int value, char* text);
    static float ConvertStringToFloat(const char* text);
    static void ConvertFloatToString(float value, char* text);
    static bool ConvertStringToBool(const char* text);
    static void ConvertBoolToString(bool value, char* text);
    static uint32_t ConvertStringToFlag(const char* text, const char* const* names, int count);
    static const char* ConvertFlagToString(uint32_t bits, char* text, const char* const* names, int count);

private:
    void CopyFrom(const ObjectParameter& other);
    void FreeConstants();

    ObjectParamType m_kind = OPT_NONE;
    char m_name[kNameSize] = {};
    char m_description[kDescriptionSize] = {};
    char m_value[kValueSize] = {};
    char m_category[kCategorySize] = {};
    char m_default[kDefaultSize] = {};
    char** m_constants = nullptr;
    int32_t m_constantCount = 0;
    CInfo m_limits;
    int32_t m_wordA = 0;
    int32_t m_wordB = -1;
};
