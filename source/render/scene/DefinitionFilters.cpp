// DefinitionFilters.cpp: the renderer's three definition-file overlay filters and the hunter-sense
// colours its file carries.
#include "files/DefFileObject.h"
#include "objects/ActorSeam.h"
#include "render/Renderer.h"

// A null name, an index out of range or an invalid file returns false before anything is changed,
// so the earlier filter stays in use. Once the file opens the result is true, even if it holds no
// layers.
bool Renderer::ReadDefinitionFilterFile(const char* name, uint32_t index)
{
    if (!name || index >= kDefinitionFilterCount) return false;
    DefFileObject file(name, false);
    if (!file.IsValid()) return false;
    const bool sense = index == kHunterSenseFilter;
    // Overrides the file does not name keep the values they have.
    tvk::HunterSenseDefinition read = m_hunterSense;
    // These four values are taken from m_post, not m_hunterSense, so an override the file leaves
    // out survives the write back below.
    read.noise = m_post.senseNoise;
    read.avgIntensity = m_post.senseAvg;
    read.maxDarkening = m_post.senseDarkening;
    read.maxBrightening = m_post.senseBrightening;
    tvk::ReadDefinitionFilter(file, m_definitionFilters[index], sense ? &read : nullptr);
    if (!sense) return true;
    m_hunterSense = read;
    m_post.senseNoise = read.noise;
    m_post.senseAvg = read.avgIntensity;
    m_post.senseDarkening = read.maxDarkening;
    m_post.senseBrightening = read.maxBrightening;
    return true;
}

bool Renderer::CreateAvarnessFilter(const char* name) { return ReadDefinitionFilterFile(name, kAvarnessFilter); }

bool Renderer::CreateHunterSenseFilter(const char* name) { return ReadDefinitionFilterFile(name, kHunterSenseFilter); }

bool Renderer::CreateMultiScoreFilter(const char* name) { return ReadDefinitionFilterFile(name, kMultiScoreFilter); }

void Renderer::ApplyHSParameters()
{
    tvk::ActorSeam* actors = tvk::ActorSeam::Installed();
    // Without an installed seam nothing is sent; the colours stay in m_hunterSense for a later
    // call.
    if (!actors) return;
    using Sense = tvk::HunterSenseDefinition;
    // Passes the addresses of colour rows 0 and 4.
    actors->SetPlayerHudHunterSenseColors(&m_hunterSense.colors[Sense::Crys1][0], &m_hunterSense.colors[Sense::FakeAdd][0]);
}
