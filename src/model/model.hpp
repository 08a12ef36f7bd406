// Service package model (subsystem "model"). The public records, deep copy,
// validation and JSON/YAML texts are declared in zuziradi/model.hpp; the field
// tables that give every record its JSON keys are in model/fields.hpp, for
// code that encodes model records inside its own documents.
#pragma once

#include "model/fields.hpp"
#include "zuziradi/model.hpp"
