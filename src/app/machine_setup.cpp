#include "app/machine_setup.hpp"

namespace app {

std::unique_ptr<Machine> build_machine(const Options& /*options*/, std::string& /*error*/)
{
    auto m = std::make_unique<Machine>();
    m->vga.attach(m->bus);
    return m;
}

std::unique_ptr<machine::terminal::PicturePresenter> make_picture_presenter(const Options& /*options*/)
{
    return std::make_unique<machine::terminal::NoPicture>();
}

}  // namespace app
