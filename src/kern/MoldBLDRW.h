#pragma once
// Reader of the business model text: a list of lines in a small
// parenthesised format, VERSION 1 to 16, read into a meta model.
#include <memory>
#include <string>
#include <vector>

#include "kerncore/KernExceptions.h"

namespace kalmor {

class TMoldModel;

// A syntax error in a model text; its message ends with
// " Line: <line index from 0> Position: <column from 1>".
class EKernBLDParseError : public EKern {
public:
    using EKern::EKern;
};

class TMoldBLDRW {
public:
    // Reads the text into a new meta model owned by the caller. An empty list
    // gives a new empty model (root class only). Raises EKernBLDParseError on
    // a syntax error, an association without exactly two roles and a class
    // defining two members of one name (attributes and ends, without regard
    // to case); EKern when the text names a cyclic superclass or one
    // link class for two associations; nothing is returned then.
    static std::unique_ptr<TMoldModel> ReadModel(const std::vector<std::string>& lines);
};

}  // namespace kalmor
