// Punctuation, digits and Latin letters inside the Chinese texts are ASCII, as in the catalogue.
#include "core/rack_texts.h"

#include <optional>

#include "core/languages.h"
#include "core/utf8.h"
#include "platform/text_encoding.h"

namespace korvel {
namespace {

// Rows are matched to RackWord by position alone, so a word must be added at the same place in
// both. A row too many does not compile, but one too few does, and leaves null pointers at the end
// that the constructor would read.
constexpr std::array<RackWordText, kRackWords> kTexts = {{
    {"KORVEL V5 Rack", "KORVEL V5 模组架", "KORVEL V5 模組架"},
    {"Port", "串口", "串口"},
    {"Device", "装置", "裝置"},
    {"State", "状态", "狀態"},
    {"Line setting", "通讯设定", "通訊設定"},
    {"Last operation", "上次操作", "上次操作"},
    {"Why not found", "未找到原因", "未找到原因"},
    {"Cards", "卡片", "卡片"},
    {"missing", "不存在", "不存在"},
    {"free", "可用", "可用"},
    {"busy", "占用", "佔用"},
    {"working", "处理中", "處理中"},
    {"Find all", "全部寻找", "全部尋找"},
    {"Try every line setting", "尝试所有通讯设定", "嘗試所有通訊設定"},
    {"Set baud rate", "设定通讯速度", "設定通訊速度"},
    {"Stop", "停止", "停止"},
    {"Journal", "日志", "日誌"},
    {"Export CSV...", "导出 CSV...", "匯出 CSV..."},
    {"From date", "起始日期", "起始日期"},
    {"Clear the customer register of these modules?", "清除这些模组的注册单位?",
     "清除這些模組的註冊單位?"},
    {"Cancel", "取消", "取消"},
    {"Close", "关闭", "關閉"},
    {"ok", "完成", "完成"},
    {"failed", "错误", "錯誤"},
    {"stopped", "已停止", "已停止"},
    {"Select one or more found modules", "请选择已找到的模组", "請選擇已找到的模組"},
    {"Time", "时间", "時間"},
    {"Operation", "操作", "操作"},
    {"Outcome", "结果", "結果"},
    {"Message", "讯息", "訊息"},
    {"Language", "语言", "語言"},
    {"no module answered", "模组没有回应", "模組沒有回應"},
    {"Exported", "已导出", "已匯出"},
    {"Export failed", "导出失败", "匯出失敗"},
}};

}  // namespace

const std::array<RackWordText, kRackWords>& RackWordTexts() {
  return kTexts;
}

RackWords::RackWords() {
  for (int word = 0; word < kRackWords; ++word) {
    const RackWordText& text = kTexts[static_cast<std::size_t>(word)];
    // The order of these three must follow LanguageAt's indexes, because `column` picks both the
    // text and the encoding.
    const char* written[3] = {text.english, text.simplified, text.traditional};
    for (int column = 0; column < 3; ++column) {
      const Language& language = LanguageAt(column);
      std::optional<std::string> bytes =
          column == 0 ? std::optional<std::string>(text.english)
                      : EncodeUtf8(written[column],
                                   {.iconvName = language.encoding, .codePage = language.codePage});
      // The fallback is per cell: one text that cannot be encoded turns English in that language
      // only, and its neighbours keep theirs.
      cells_[static_cast<std::size_t>(word * 3 + column)] = bytes ? *bytes : text.english;
    }
  }
}

// Cells lie word by word, three languages each: Busy is word 10, so its Traditional Chinese text
// is cell 10 * 3 + 2 = 32. A word at or past Count gives the title's row instead of reading past
// the array. The reference stays good as long as this object lives.
const std::string& RackWords::Bytes(RackWord word, std::int32_t languageIndex) const {
  const std::int32_t column = LanguageAt(languageIndex).index;
  const int row = static_cast<int>(word) < kRackWords ? static_cast<int>(word) : 0;
  return cells_[static_cast<std::size_t>(row * 3 + column)];
}

// Decodes the stored bytes rather than returning the text as written, so a cell that fell back to
// English reads as English here too.
std::string RackWords::Text(RackWord word, std::int32_t languageIndex) const {
  return ToUtf8(Bytes(word, languageIndex), LanguageAt(languageIndex).index);
}

}  // namespace korvel
