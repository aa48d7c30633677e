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
#ifndef PLOTRELLA_PYTHON3
    ADD_FAILURE() << "no Python interpreter was found when the tests were configured";
    return vars;
#else
    const std::string command = std::string("'") + PLOTRELLA_PYTHON3 + "' '" + testsupport::SourceDir() +
                                "/tests/datamodule/matcheck.py' '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot start " << command;
        return vars;
    }
    std::string out;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    const int status = pclose(pipe);
    if (status != 0) {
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
#endif
}

} // namespace matcheck
