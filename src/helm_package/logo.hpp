// A chart's logo: a file at the top of the chart folder named logo.jpg,
// logo.jpeg, logo.png or logo.svg (extension all lower or all upper case)
// whose content is an image of the type its extension names.
#pragma once

#include <string>
#include <string_view>

namespace zuziradi::helm {

// Whether the whole name is a logo file name.
bool isLogoName(std::string_view name);

// The media type of the logo file name holding data when the content is an
// image of the type registered for the name's extension ("image/png",
// "image/jpeg", "image/svg+xml"); the empty text when it is not.
std::string acceptedLogoType(std::string_view name, std::string_view data);

}  // namespace zuziradi::helm
