// Path names as the system writes them, turned into paths of this machine.
// Names stored in files and typed by users were written for a case-insensitive file system
// with '\' between folders; the kernel calls resolve every name through here.
#pragma once

#include <string>

// Returns path with every '\' turned into '/'. When that names nothing that exists, each
// component that is missing under its exact name is matched case-insensitively against the
// entries of its folder (an exact match wins; among several others the first in byte order);
// components with no match at all are kept as written, so a new file can still be created.
// A null or empty path gives "".
std::string resolvePath(const char* path);
