// Test helpers for AI parameter files: a file's document from the elements of its root.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "files/XMLClass.h"

namespace tvk::test {

// The document "<parameters>body</parameters>"; fails the test when it does not read.
inline std::unique_ptr<XMLClass> AIParameterDocument(const std::string& body)
{
    auto document = std::make_unique<XMLClass>();
    const std::string text = "<?xml version=\"1.0\"?>\n<parameters>\n" + body + "\n</parameters>\n";
    EXPECT_EQ(document->Read(text.c_str(), 0), 0u) << body;
    return document;
}

}  // namespace tvk::test
