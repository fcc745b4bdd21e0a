// KeyPointBase.h: the key points of track-object lines (`KeyPointBase` and its kinds).
//
// A key point sits at a time on the track object's time line. Camera-switch and script key
// points are activated one by one when the time reaches them; path and parameter key points are
// evaluated in runs (EvalFunction.h), the run's interpolation chosen by the type byte of its first
// key point; expression key points become a talk-system track. Every key point takes a unique id
// from a class-wide counter when constructed (copies too); a record's stored id replaces it when
// it is not below the counter's value at the start of the record.
//
// Every change of what the evaluation of a run reads from its key points (time, flags, transform,
// speeds) and every key point made or deleted raises one count (`GetEditCount`): what a run has
// derived from its key points holds while the count stays (EvalFunctionCache.h). A line's list of
// key points changes only by making, adding or deleting key points.
//
// Main thread.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

#include "foundation/math/Color.h"
#include "foundation/math/Matrix4.h"
#include "foundation/scClass.h"

class TrackObject;

class KeyPointBase : public scClass {
public:
    static constexpr uint32_t NO_OBJECT = 0xFFFFFFFFu;
    // Flag bits.
    static constexpr uint8_t FLAG_AUTO_SPEED_IN = 0x01;
    static constexpr uint8_t FLAG_AUTO_SPEED_OUT = 0x02;
    static constexpr uint8_t FLAG_EASE = 0x08;
    static constexpr uint8_t FLAG_KEEP_ROLL = 0x10;
    static constexpr uint8_t FLAG_RELATIVE_TO_PARENT = 0x20;
    static constexpr uint8_t DEFAULT_FLAGS = FLAG_AUTO_SPEED_IN | FLAG_AUTO_SPEED_OUT;

    KeyPointBase();
    KeyPointBase(const KeyPointBase& other);
    KeyPointBase& operator=(const KeyPointBase& other);
    ~KeyPointBase() override { CountEdit(); }
    // The script class "KeyPointBase" (no members).
    static void DeclareScriptClass();

    // The root's steps only.
    bool SaveState(scStream& stream) override { return scClass::SaveState(stream); }
    bool LoadState(scStream& stream) override { return scClass::LoadState(stream); }
    virtual void Activate() {}
    virtual bool IsActivable() { return false; }
    // The same fields with a new unique id.
    virtual KeyPointBase* CreateNewCopy() const;

    float GetTime() const { return m_time; }
    void SetTime(float t)
    {
        m_time = t;
        CountEdit();
    }
    uint32_t GetObjID() const { return m_object_id; }
    void SetObjID(uint32_t id) { m_object_id = id; }
    uint8_t GetType() const { return m_type; }
    void SetType(uint8_t type)
    {
        m_type = type;
        CountEdit();
    }
    bool IsType(uint8_t type) const { return m_type == type; }
    uint8_t GetFlags() const { return m_flags; }
    void SetFlags(uint8_t flags)
    {
        m_flags = flags;
        CountEdit();
    }
    uint8_t GetExpressionType() const { return m_flags; }
    void SetExpressionType(uint8_t number) { SetFlags(number); }
    bool HasFlag(uint8_t bit) const { return (m_flags & bit) != 0; }
    TrackObject* GetOwner() const { return m_owner; }
    void SetOwner(TrackObject* owner) { m_owner = owner; }
    uint32_t GetUniqID() const { return m_uniq_id; }
    // Also raises the counter above id.
    void SetUniqID(uint32_t id);

    static uint32_t GenerateUniqID() { return s_uniqID++; }
    static uint32_t GetLastUniqID() { return s_uniqID; }
    // Tests and level restarts.
    static void ResetUniqIDs(uint32_t next = 0) { s_uniqID = next; }

    static uint32_t s_uniqID;

    // The count of edits of key points (above); it only ever rises (wrapping round).
    static uint32_t GetEditCount() { return s_edit_count.load(std::memory_order_relaxed); }
    // Relaxed: key points are loaded on the map-loading task, while nothing evaluates them.
    static void CountEdit() { s_edit_count.fetch_add(1, std::memory_order_relaxed); }

private:
    static std::atomic<uint32_t> s_edit_count;

    float m_time = 0.0f;
    uint32_t m_object_id = NO_OBJECT;
    uint8_t m_type = 0;
    uint8_t m_flags = DEFAULT_FLAGS;
    TrackObject* m_owner = nullptr;
    uint32_t m_uniq_id;
};

// A transform on a path, with the speeds of the curve leaving and entering it.
class KeyPointPath : public KeyPointBase {
public:
    static constexpr float DEFAULT_SPEED = 2.5f;

    KeyPointBase* CreateNewCopy() const override { return new KeyPointPath(*this); }

    const MATRIX4& GetTransMatrix() const { return m_transform; }
    void SetTransMatrix(const MATRIX4& m)
    {
        m_transform = m;
        CountEdit();
    }
    // -1 while the automatic bit is set.
    float GetSpeedIn() const { return HasFlag(FLAG_AUTO_SPEED_IN) ? -1.0f : m_speed_in; }
    float GetSpeedOut() const { return HasFlag(FLAG_AUTO_SPEED_OUT) ? -1.0f : m_speed_out; }
    float GetEditSpeedIn() const { return m_speed_in; }
    float GetEditSpeedOut() const { return m_speed_out; }
    // Writing the speed a key point already has counts no edit: the automatic speeds are written
    // at every derivation.
    void SetSpeedIn(float speed) { SetSpeed(m_speed_in, speed); }
    void SetSpeedOut(float speed) { SetSpeed(m_speed_out, speed); }

private:
    static void SetSpeed(float& stored, float speed)
    {
        if (std::bit_cast<uint32_t>(stored) != std::bit_cast<uint32_t>(speed)) CountEdit();
        stored = speed;
    }

    MATRIX4 m_transform = MATRIX4::IdentityMatrix;
    float m_speed_in = DEFAULT_SPEED;
    float m_speed_out = DEFAULT_SPEED;
};

// A float or a colour of a property.
class KeyPointParam : public KeyPointBase {
public:
    static constexpr int VALUE_BYTES = 16;

    KeyPointBase* CreateNewCopy() const override { return new KeyPointParam(*this); }

    float GetValueFloat() const { return m_value.r; }
    void SetValueFloat(float value) { m_value.r = value; }
    COLOR* GetValueColorPtr() { return &m_value; }
    const COLOR& GetValueColor() const { return m_value; }
    void* GetValuePtr() { return &m_value; }

private:
    COLOR m_value{0.0f, 0.0f, 0.0f, 0.0f};
};

// The weight of one facial expression (numbered by the flags byte).
class KeyPointExpression : public KeyPointBase {
public:
    KeyPointBase* CreateNewCopy() const override { return new KeyPointExpression(*this); }

    float GetValue() const { return m_value; }
    void SetValue(float value) { m_value = value; }

private:
    float m_value = 0.0f;
};
