// The player's extended attributes (protection bits, comments) on objects
// whose own permission bits deny their owner access to them.
//
// The host checks a user extended attribute against the object's permission
// bits, for its owner too: the owner of a file without the owner's read bit
// cannot read its attributes, and one without the write bit cannot change
// them. Only a privileged process passes regardless. The owner may change
// the mode, so for the owner these calls grant the missing bit for the
// duration of the access and put the mode back afterwards.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

// getxattr on path (a descriptor path, or a host path that is no symbolic
// link): the attribute's length, or -1 with errno.
ssize_t ReadOwnerXattr(const char* path, const char* name, void* value, size_t size);
// setxattr (value non-null) or removexattr (value null) on the pinned object
// whose status is st. A missing attribute counts as removed, and so does a
// file system without extended attributes. False on failure.
bool WriteOwnerXattr(const char* pinned, const struct stat* st, const char* name, const void* value, size_t size);
