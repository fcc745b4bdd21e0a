// KeyPointBase.cpp: unique ids of track-object key points.
#include "scene/KeyPointBase.h"

// Holds the next id to hand out, not the last one given.
uint32_t KeyPointBase::s_uniqID = 0;
std::atomic<uint32_t> KeyPointBase::s_edit_count{0};

KeyPointBase::KeyPointBase() : m_uniq_id(GenerateUniqID()) { CountEdit(); }

// Written out because a default copy would duplicate the unique id; every other field is taken
// over.
KeyPointBase::KeyPointBase(const KeyPointBase& other)
    : scClass(other),
      m_time(other.m_time),
      m_object_id(other.m_object_id),
      m_type(other.m_type),
      m_flags(other.m_flags),
      m_owner(other.m_owner),
      m_uniq_id(GenerateUniqID())
{
    CountEdit();
}

KeyPointBase& KeyPointBase::operator=(const KeyPointBase& other)
{
    // The unique id stays this key point's own.
    m_time = other.m_time;
    m_object_id = other.m_object_id;
    m_type = other.m_type;
    m_flags = other.m_flags;
    m_owner = other.m_owner;
    CountEdit();
    return *this;
}

KeyPointBase* KeyPointBase::CreateNewCopy() const
{
    return new KeyPointBase(*this);
}

void KeyPointBase::SetUniqID(uint32_t id)
{
    m_uniq_id = id;
    // Keeps later generated ids clear of this one: with the counter at 3, id 7 moves it to 8; with
    // the counter at 10, it stays 10.
    if (s_uniqID < id + 1) s_uniqID = id + 1;
}
