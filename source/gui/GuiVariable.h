// GuiVariable.h: the typed value carried through the GUI's attribute protocol.
//
// A variable holds one of ten types (a bool, int, unsigned word, float, text, 2-vector, 2-vector
// with a unit mask, 4-vector with a unit mask, packed ARGB colour or angle in radians) and says
// which. The getters do not convert: callers test the type first. A text is either an owned copy
// or the caller's pointer, which must outlive the variable. `ConvertToString` writes the value as
// attribute text into a buffer of the given size, always terminated.
#pragma once

#include <cstddef>

#include "base/Types.h"
#include "foundation/math/Vector.h"

class GuiVariable {
public:
    enum Type : uint8_t {
        NONE = 0,
        BOOL = 1,
        INT = 2,
        DWORD = 3,
        FLOAT = 4,
        STRING = 5,
        VEC2 = 6,
        VEC2_MASK = 7,
        VEC4_MASK = 8,
        COLOR = 9,
        ANGLE = 10,
    };
    // Radians to the degrees `ConvertToString` writes for an angle.
    static constexpr double kDegreesPerRadian = 57.29577791868205;

    GuiVariable() = default;
    ~GuiVariable() { Release(); }
    GuiVariable(const GuiVariable& other) { *this = other; }
    GuiVariable& operator=(const GuiVariable& other);

    Type GetType() const { return m_type; }
    // Frees an owned text; the type stays. (The setters are inline: animations set values every frame.)
    void Release()
    {
        if (m_owned) FreeText();
        m_text = nullptr;
    }

    void SetBool(bool value) { Become(BOOL); m_bool = value; }
    void SetInt(int32_t value) { Become(INT); m_int = value; }
    void SetDWORD(uint32_t value) { Become(DWORD); m_dword = value; }
    void SetFloat(float value) { Become(FLOAT); m_float = value; }
    // With `copy` the variable owns a copy, else it borrows the pointer.
    void SetString(const char* text, bool copy);
    void SetVECTOR2(const VECTOR2& value) { Become(VEC2); m_vec2 = value; }
    void SetVECTOR2Mask(const VECTOR2& value, uint16_t mask) { Become(VEC2_MASK); m_vec2 = value; m_mask = mask; }
    void SetVECTOR4Mask(const VECTOR4& value, uint16_t mask) { Become(VEC4_MASK); m_vec4 = value; m_mask = mask; }
    void SetColor(uint32_t argb) { Become(COLOR); m_dword = argb; }
    void SetAngle(float radians) { Become(ANGLE); m_float = radians; }

    bool GetBool() const { return m_bool; }
    int32_t GetInt() const { return m_int; }
    uint32_t GetDWORD() const { return m_dword; }
    float GetFloat() const { return m_float; }
    const char* GetString() const { return m_text; }
    VECTOR2 GetVECTOR2() const { return m_vec2; }
    void GetVECTOR2Mask(VECTOR2& value, uint16_t& mask) const
    {
        value = m_vec2;
        mask = m_mask;
    }
    void GetVECTOR4Mask(VECTOR4& value, uint16_t& mask) const
    {
        value = m_vec4;
        mask = m_mask;
    }
    uint32_t GetColor() const { return m_dword; }
    float GetAngle() const { return m_float; }

    bool IsBool() const { return m_type == BOOL; }
    bool IsInt() const { return m_type == INT; }
    bool IsDWORD() const { return m_type == DWORD; }
    bool IsFloat() const { return m_type == FLOAT; }
    bool IsString() const { return m_type == STRING; }
    bool IsVECTOR2() const { return m_type == VEC2; }
    bool IsVECTOR2Mask() const { return m_type == VEC2_MASK; }
    bool IsVECTOR4Mask() const { return m_type == VEC4_MASK; }
    bool IsColor() const { return m_type == COLOR; }
    bool IsAngle() const { return m_type == ANGLE; }

    // The value as attribute text: "true"/"false", "%d", "%u", "%g", the text, "%g,%g" (the mask is
    // not written), "%g,%g,%g,%g", "%08x", the angle in degrees with "%g"; nothing for NONE.
    // Cut to fit `size` characters with the terminator; nothing is written for a size of 0.
    void ConvertToString(char* buffer, size_t size) const;

private:
    void FreeText();
    void Become(Type type)
    {
        Release();
        m_type = type;
    }

    Type m_type = NONE;
    bool m_owned = false;
    bool m_bool = false;
    int32_t m_int = 0;
    uint32_t m_dword = 0;
    float m_float = 0.0f;
    char* m_text = nullptr;
    VECTOR2 m_vec2{0.0f, 0.0f};
    VECTOR4 m_vec4{0.0f, 0.0f, 0.0f, 0.0f};
    uint16_t m_mask = 0;
};

// A colour attribute's value: a colour, or a text of hexadecimal digits ("ff00ff00").
bool guiColorValue(const GuiVariable& value, uint32_t& out);
