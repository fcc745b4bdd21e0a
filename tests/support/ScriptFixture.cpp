#include "support/ScriptFixture.h"

#include "foundation/StringUtils.h"
#include "foundation/baseString.h"
#include "script/luaScript.h"
#include "script/luaScriptManager.h"

namespace tvk::test {

TestScriptFiles::TestScriptFiles() { SetScriptFileSource(this); }

TestScriptFiles::~TestScriptFiles()
{
    if (GetScriptFileSource() == this) SetScriptFileSource(nullptr);
}

std::string TestScriptFiles::Key(const char* name)
{
    baseString key(GetSafeString(name));
    NormalizePath(key);
    return key.c_str();
}

void TestScriptFiles::Add(const std::string& name, const std::string& bytes)
{
    auto file = std::make_unique<luaScriptFile>(1);
    file->SetName(Key(name.c_str()).c_str());
    file->SetSource(bytes.data(), uint32_t(bytes.size()));
    file->onFinishedLoading();
    m_files[Key(name.c_str())] = std::move(file);
}

void TestScriptFiles::Add(const std::string& name, const std::vector<uint8_t>& bytes)
{
    Add(name, std::string(bytes.begin(), bytes.end()));
}

SPtrReference<luaScriptFile> TestScriptFiles::load(const char* name, Resource::Category category)
{
    m_load_requests.push_back(GetSafeString(name));
    const std::string key = Key(name);
    auto it = m_files.find(key);
    if (it != m_files.end()) return it->second.get();
    if (!m_read_from_disk) return {};
    std::unique_ptr<luaScriptFile> file = luaScriptFile::CreateLoaded(name, category);
    if (!file) return {};
    luaScriptFile* raw = file.get();
    m_files[key] = std::move(file);
    return raw;
}

SPtrReference<luaScriptFile> TestScriptFiles::get(const char* name)
{
    auto it = m_files.find(Key(name));
    return it == m_files.end() ? SPtrReference<luaScriptFile>() : SPtrReference<luaScriptFile>(it->second.get());
}

ScriptRuntime::ScriptRuntime() : m_manager(std::make_unique<luaScriptManager>()) {}

ScriptRuntime::~ScriptRuntime()
{
    for (void* owner : m_owners) m_manager->destroyScript(m_manager->getScript(owner));
}

luaScript* ScriptRuntime::MakeScript(void* owner)
{
    m_owners.push_back(owner);
    return m_manager->createNewScript(owner);
}

lua_State* ScriptRuntime::state() const { return m_manager->getLuaState(); }

std::string ScriptRuntime::Eval(luaScript* script, const std::string& code) const
{
    return Eval(script->getThread(), code);
}

}  // namespace tvk::test
