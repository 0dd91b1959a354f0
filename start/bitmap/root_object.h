// The root of the library's one class hierarchy: destruction through a virtual destructor.
// BitmapFile derives from it; only the reader's test destroys a BitmapFile through it.
#pragma once

class RootObject {
public:
    RootObject() = default;
    RootObject(const RootObject&) = delete;
    RootObject& operator=(const RootObject&) = delete;
    virtual ~RootObject() = default;
};
