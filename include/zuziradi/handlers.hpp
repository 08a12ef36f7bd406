// The handlers that the library ships with, registered in one call.
#pragma once

namespace zuziradi {

// Registers the shipped package-type handlers ("helm", "operator", "talvo")
// in the framework's registry. The program entry calls it before the command
// line is looked at; programs that embed the library call it (or
// RegisterHandler for their own handlers) before converting. Calling it
// again registers them again; nothing else changes.
void RegisterDefaultHandlers();

}  // namespace zuziradi
