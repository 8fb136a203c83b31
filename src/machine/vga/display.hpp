// Where the adapter's picture becomes visible: a real terminal, or nothing at all in tests.
#pragma once

namespace machine {

class Display {
public:
    virtual ~Display() = default;
    // Makes what the VGA adapter holds visible now.
    virtual void refresh() = 0;
};

class NullDisplay final : public Display {
public:
    void refresh() override {}
};

}  // namespace machine
