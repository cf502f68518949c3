#include "app/splash_description.h"

#include "payload/base64.h"

namespace velumbra {

SplashWindowSize SplashDescription::WindowSize(int screen_width, int screen_height) const {
  return SplashSizeFor(screen_width, screen_height, screen_percent);
}

SplashDescription DescribeSplash(const OptionSet& options) {
  const SplashTexts texts = SplashTextsFor(options);
  SplashDescription splash;
  splash.caption = texts.caption;
  splash.font = SegoeUi(24);
  splash.theme = DialogTheme(options.EX_Title_Theme);
  splash.screen_percent = options.EX_SplashScale;
  splash.picture = DecodeBase64(options.EX_Splash_Image);
  splash.band_height = 60;
  splash.band_colour = {234, 234, 234};
  splash.marquee_height = 7;
  splash.marquee_colour = {255, 0, 255};        // fuchsia
  splash.marquee_background = {255, 255, 225};  // the info-tip colour
  splash.text_margin = 32;
  splash.text_top = 12;
  splash.text_height = 40;
  splash.detail = texts.detail;
  splash.version = texts.version;
  splash.text_colour = {0, 0, 0};
  return splash;
}

}  // namespace velumbra
