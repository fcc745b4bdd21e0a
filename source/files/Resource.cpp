/*
 * Keeps a loadable object's flag byte and its way back to the manager that registered it, beside
 * one process-wide report. Flag changes after construction go through `setFlag`, and a release
 * ends in `handBack`, which leaves the object to its destroyer. The report is a function-local
 * static behind `Report()`; `StoreActualResourceReportState` copies its last position into the
 * object.
 */
#include "files/Resource.h"

#include "foundation/SimpleList.h"

namespace {

// The report position a resource stores when the report is empty.
constexpr int32_t kNoReportFirst = 1;
constexpr int32_t kNoReportSecond = -1;

struct ReportEntry {
    uint32_t words[4];
    char* first_text;   // owned
    char* second_text;  // owned
};
struct ReportName {
    uint32_t value;
    char* text;  // owned
};
struct ReportPosition {
    int32_t first;
    int32_t second;
};

struct ResourceReport {
    bool flag = false;
    SimpleListDynamic<ReportEntry, 4, 0> entries;
    SimpleListDynamic<ReportName, 4, 0> names;
    SimpleListDynamic<ReportPosition, 4, 0> positions;
};

ResourceReport& Report()
{
    static ResourceReport report;
    return report;
}

}  // namespace

Resource::Resource(bool temporary, Category category)
    : m_flags(uint8_t(category & kCategoryMask)), m_report_first(kNoReportFirst), m_report_second(kNoReportSecond)
{
    SetIsUnloadableResource(temporary);
}

Resource::Resource(const Resource& other)
    : ResourceOwner(other),
      m_flags(uint8_t(other.m_flags.load() & (kCategoryMask | kCloneFlag | kTemporaryFlag))),
      m_size(other.m_size),
      m_report_first(kNoReportFirst),
      m_report_second(kNoReportSecond)
{
}

Resource::~Resource() = default;

// One atomic read-modify-write per call, so a bit changed by another thread at the same moment is
// kept: setting 0x20 on 0x11 gives 0x31, and clearing it gives 0x11 again.
void Resource::setFlag(uint8_t flag, bool on)
{
    if (on)
        m_flags.fetch_or(flag);
    else
        m_flags.fetch_and(uint8_t(~flag));
}

bool Resource::handBack()
{
    if (!m_destroyer) return false;
    setDestroyOnRelease(false);
    // No member may be touched after this call, since the destroyer may have deleted the object.
    return m_destroyer->destroyAsync(this);
}

void Resource::StoreActualResourceReportState()
{
    GetActualResourceReportState(&m_report_first, &m_report_second);
}

void GetActualResourceReportState(int32_t* first, int32_t* second)
{
    const auto& positions = Report().positions;
    const int32_t count = positions.GetCount();
    *first = count ? positions[count - 1].first : kNoReportFirst;
    *second = count ? positions[count - 1].second : kNoReportSecond;
}

void ResetResourceReportFlag()
{
    Report().flag = false;
}

void ClearResourceReport()
{
    ResourceReport& report = Report();
    for (int32_t i = 0; i < report.entries.GetCount(); ++i) {
        delete[] report.entries[i].first_text;
        delete[] report.entries[i].second_text;
    }
    for (int32_t i = 0; i < report.names.GetCount(); ++i) delete[] report.names[i].text;
    // Emptied only after the loops: the entries hold raw pointers, so the texts could not be
    // reached for freeing afterwards.
    report.entries.Resize(0);
    report.names.Resize(0);
    report.positions.Resize(0);
}
