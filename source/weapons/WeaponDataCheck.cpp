/*
 * Gathers the item paths named by the definition files into one list, then sends each through the
 * catalogue loader, the item template loader and, if that one succeeded, the bullet check.
 * Problems go into one vector and a failure never ends the run, so a single pass reports as much
 * as it can. The template step has to come before the bullet check, because the latter returns
 * without a word when a file has no XML root.
 */
#include "weapons/WeaponDataCheck.h"

#include <strings.h>

#include <algorithm>

#include "files/DefFileObject.h"
#include "files/FileObject.h"
#include "files/XMLClass.h"
#include "files/XMLFileObject.h"
#include "weapons/WeaponsDataNames.h"
#include "weapons/wsBulletTemplate.h"
#include "weapons/wsItemTemplate.h"
#include "weapons/wsItemsList.h"

namespace tvk::weapons {
namespace {

// The weapon keys that name a bullet file: the first barrel's and the second's.
constexpr const char* kBulletKeys[] = {"bullet", "bullet_2"};

bool Opens(const char* path)
{
    FileObject file(path, FOM_READ);
    return file.IsValid();
}

// Every "file" line of every section, in file order, each path once (case aside).
void CollectItemFiles(DefFileObject& file, std::vector<std::string>& paths)
{
    while (file.OpenNextSection()) {
        while (file.OpenNextCommand()) {
            const char* command = file.GetCommandName();
            const char* path = file.GetCommandParamText(0);
            // The null tests guard the string calls: strcasecmp and the std::string built from the
            // path both need a real string.
            if (!command || strcasecmp(command, "file") != 0 || !path) continue;
            const bool known = std::any_of(paths.begin(), paths.end(),
                                           [&](const std::string& p) { return strcasecmp(p.c_str(), path) == 0; });
            if (!known) paths.emplace_back(path);
        }
    }
    file.CloseCurrentSection();
}

void CheckBullets(const std::string& item, std::vector<std::string>& problems)
{
    XMLFileObject file(item.c_str(), false);
    XMLClass* root = file.GetXML();
    if (!root) return;  // reported by the item loaders
    for (const char* key : kBulletKeys) {
        XMLAttribute* bullet = root->GetAttribute(key);
        // A missing or empty key means the item names no bullet there, which is not a problem.
        if (!bullet || !bullet->GetValue() || !*bullet->GetValue()) continue;
        if (!wsBulletTemplate::CreateTemplate(bullet->GetValue()))
            problems.push_back(item + ": its " + key + " file \"" + bullet->GetValue() + "\" does not load as a bullet template");
    }
}

// "x.def" names the item file "x.xml", as the catalogue reads it.
std::string ItemXmlPath(const std::string& path)
{
    // The size test keeps the pointer arithmetic inside the string. Three characters are cut, so
    // the dot stays: "ak.def" becomes "ak." and then "ak.xml".
    if (path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".def") == 0)
        return path.substr(0, path.size() - 3) + "xml";
    return path;
}

}  // namespace

std::vector<std::string> CheckWeaponData()
{
    std::vector<std::string> problems;
    std::vector<std::string> items;
    for (const char* def : {kWeaponsDef, kWeaponsMapsDef, kWeaponsMpDef}) {
        if (!Opens(def)) {
            problems.push_back(std::string(def) + ": does not open");
            continue;
        }
        DefFileObject file(def, false);
        CollectItemFiles(file, items);
    }
    wsItemsList catalogue;
    for (const std::string& item : items) {
        // The catalogue gets the path as written, the template loader the .xml name. A failure
        // here does not skip the template step, so one item can be reported twice.
        if (!catalogue.LoadItemXML(item.c_str())) problems.push_back(item + ": does not load as a catalogue item");
        const std::string xml = ItemXmlPath(item);
        if (!wsItemTemplate::CreateTemplate(xml.c_str())) {
            problems.push_back(item + ": does not load as an item template");
            continue;
        }
        CheckBullets(xml, problems);
    }
    return problems;
}

}  // namespace tvk::weapons
