// The root of the library's one class hierarchy: destruction through a virtual destructor.
#pragma once

class RootObject {
public:
    RootObject() = default;
    RootObject(const RootObject&) = delete;
    RootObject& operator=(const RootObject&) = delete;
    virtual ~RootObject() = default;
};
