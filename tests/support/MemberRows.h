// Tables of member checks: each row gets a fresh object of its own, so that rows never see what
// another row left behind.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tvk::test {

template <class T>
struct MemberRow {
    const char* member;
    std::function<void(T&)> check;
};

template <class T>
void RunMemberRows(const std::vector<MemberRow<T>>& rows)
{
    for (const MemberRow<T>& row : rows) {
        SCOPED_TRACE(row.member);
        T object;
        row.check(object);
    }
}

}  // namespace tvk::test
