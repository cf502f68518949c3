/*
 * Turns the option set into the About box's strings. Only the caption depends on the language id;
 * version, build time, name and company come from options.
 */
#include "app/about_box_rules.h"

#include "extras/ole_date_time.h"

namespace velumbra {
namespace {

constexpr std::int32_t kEnglishLanguageId = 2;

}  // namespace

std::string AboutBoxCaption(std::int32_t language_id) {
  // Every id other than 2, zero included, gets the Chinese caption.
  return language_id == kEnglishLanguageId ? "About" : "关于";
}

AboutBoxTexts AboutBoxTextsFor(const OptionSet& options) {
  AboutBoxTexts texts;
  texts.caption = AboutBoxCaption(options.EX_Language_ID);
  texts.version_label = "软件版本: ";
  texts.version = options.EX_Version + std::string(kAboutVersionSuffix);
  texts.build_time_label = "生成时间: ";
  texts.build_time = FormatOleDateTime(options.EX_BuildTime);
  texts.soft_name_label = "软件名称: ";
  texts.soft_name = options.EX_SoftName;
  texts.company_label = "公司名称: ";
  texts.company = options.EX_Company;
  texts.close_button = "关 闭";
  return texts;
}

}  // namespace velumbra
