// File comments, kept in the user extended attribute "user.zorvane.comment".
// A comment holds at most 79 bytes, as on the original file system; a file
// without the attribute has the empty comment.
#pragma once

#include <cstddef>

enum { ZV_COMMENT_MAX = 79 };

inline constexpr char ZV_COMMENT_XATTR[] = "user.zorvane.comment";

// The comment of a host object into buffer (size bytes, at least 1), cut at
// its first zero byte; the empty text when there is none or it is longer than
// ZV_COMMENT_MAX.
void ReadHostComment(const char* hostPath, char* buffer, size_t size);
// SetFileComment: the empty text removes the comment. False when the text is
// longer than ZV_COMMENT_MAX, the path names a symbolic link, or the host
// refuses.
bool SetFileComment(const char* path, const char* text);
// The same for the object an open descriptor refers to.
bool SetDescriptorComment(int fd, const char* text);
