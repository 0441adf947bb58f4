#pragma once
// The resources built into the module (ribbon definition, label and tip tables),
// generated from the files of this folder at build time and registered with the
// resource registry when the module is loaded.
namespace tv {

// Registers every built-in resource (again), replacing what was there.
void registerBuiltInResources();
// Registers them unless they are there: for code that may run after a registry reset.
void ensureBuiltInResources();

}  // namespace tv
