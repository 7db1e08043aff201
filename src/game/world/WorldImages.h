#pragma once
// Images of the world by registered name. A name that is missing (or registered
// without an image) gives null, logged once per name: the widget then has size 0 and
// draws nothing.

#include <string>

class Image;

Image* FindWorldImage(const std::wstring& name);

// The same for a picture that may well be missing (a ground's own version of a common
// one): null without a log line.
Image* FindOptionalWorldImage(const std::wstring& name);
