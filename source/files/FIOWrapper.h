// IFIOWrapper: the small I/O interface a chunk file is read and written through, with one
// implementation over a FileObject and one over a MemoryFile.
//
// Neither wrapper owns what it wraps: the chunk file that creates the wrapper keeps the file or
// the buffer alive for the wrapper's lifetime. Origins of `Seek` are those of FOPositionMethod
// (0 start, 1 current position, 2 end).
#pragma once

#include "files/FileObject.h"
#include "files/MemoryFile.h"
#include "base/Types.h"

class IFIOWrapper {
public:
    virtual ~IFIOWrapper() = default;
    // The bytes read (0 at the end or on failure).
    virtual int Read(void* buffer, int count) = 0;
    // The bytes written.
    virtual int Write(const void* data, int count) = 0;
    // The new position.
    virtual uint32_t Seek(int offset, int origin) = 0;
    virtual uint32_t GetFileSize() = 0;
    virtual bool IsValid() = 0;
    // False when what was written did not reach its file (see FileObject::Close).
    virtual bool Close() = 0;
};

template <class Target>
class FIOWrapper;

// Forwards every operation to a borrowed FileObject.
template <>
class FIOWrapper<FileObject> final : public IFIOWrapper {
public:
    explicit FIOWrapper(FileObject* file) : m_file(file) {}

    int Read(void* buffer, int count) override
    {
        return (m_file && count > 0) ? m_file->Read(buffer, uint32_t(count)) : 0;
    }
    int Write(const void* data, int count) override
    {
        return (m_file && count > 0) ? m_file->Write(data, uint32_t(count)) : 0;
    }
    uint32_t Seek(int offset, int origin) override
    {
        return m_file ? m_file->Seek(offset, FOPositionMethod(origin)) : 0;
    }
    uint32_t GetFileSize() override { return m_file ? m_file->GetFileSize() : 0; }
    bool IsValid() override { return m_file && m_file->IsValid(); }
    bool Close() override { return m_file && m_file->Close(); }

private:
    FileObject* m_file;
};

// Reads a borrowed MemoryFile; writing is not possible and writes nothing.
template <>
class FIOWrapper<MemoryFile> final : public IFIOWrapper {
public:
    explicit FIOWrapper(MemoryFile* file) : m_file(file) {}

    int Read(void* buffer, int count) override { return m_file->Read(buffer, count); }
    int Write(const void*, int) override { return 0; }
    uint32_t Seek(int offset, int origin) override { return m_file->Seek(offset, origin); }
    uint32_t GetFileSize() override { return m_file->size; }
    bool IsValid() override { return m_file->IsOpen(); }
    // The buffer itself stays with its owner; the record only forgets it.
    bool Close() override
    {
        m_file->data = nullptr;
        return true;
    }

private:
    MemoryFile* m_file;
};
