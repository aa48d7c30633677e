// Reading a MAT-file back with scipy (tests/datamodule/matcheck.py) through the system's Python.
#pragma once

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

namespace matcheck {

// One variable as scipy loads it: kind "num" or "mark", dtype, "<rows>x<cols>", and the rest of
// the line (values in column order, or "time=… value=…").
struct Variable
{
    std::string kind;
    std::string dtype;
    std::string shape;
    std::string rest;
};

// The variables of the file by name; a failed load fails the running test. There is no skip: the
// check needs /usr/bin/python3 with python3-scipy (or Python3_EXECUTABLE), which the install
// script provides.
inline std::map<std::string, Variable> Load(const std::string& path)
{
    std::map<std::string, Variable> vars;
    std::string out;
    if (!testsupport::RunPython({testsupport::SourceDir() + "/tests/datamodule/matcheck.py", path}, out)) {
        ADD_FAILURE() << "scipy could not load " << path << ":\n" << out;
        return vars;
    }
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name;
        Variable v;
        words >> name >> v.kind >> v.dtype >> v.shape;
        std::getline(words, v.rest);
        if (!v.rest.empty() && v.rest[0] == ' ')
            v.rest.erase(0, 1);
        vars[name] = v;
    }
    return vars;
}

} // namespace matcheck
