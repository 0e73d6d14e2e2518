// Punctuation, digits and Latin letters inside the Chinese texts are ASCII, as in the
// catalogue.
#include "core/finding_texts.h"

#include <array>

namespace korvel {
namespace {

// One hint and its sentence in three languages. The text is filled by position and its columns
// share one type, so simplified and traditional swapped by mistake would still compile.
struct HintRow {
  FindingHintId hint;
  CatalogueText text;
};

// Rows are found by their hint, so their order is free except for the first, which is also the
// fallback. The size is written out: a row too many does not compile, but a row too few leaves an
// element with null texts, so the 14 must change with the rows. The rows from Noise onwards carry
// "{s}" in all three columns and the rows before it in none; a translation that drops it loses the
// settings. Adjacent literals join with nothing between them, so a space at the end of a piece
// belongs to the sentence.
constexpr std::array<HintRow, 14> kHints = {{
    {FindingHintId::Missing, {"no device for this port", "此串口没有装置", "此串口沒有裝置"}},
    {FindingHintId::NotATerminal,
     {"the device is not a serial line: map the port to the module's adapter",
      "此装置不是串列线路: 请把串口对应到模组的转接器",
      "此裝置不是串列線路: 請把串口對應到模組的轉接器"}},
    {FindingHintId::Permission,
     {"you may not open the port: add your user to its group ('korvel-cli ports' gives the "
      "command) and log in again",
      "您没有权限开启此串口: 请把使用者加入它的群组 ('korvel-cli ports' 列出指令) 后重新登入",
      "您沒有權限開啟此串口: 請把使用者加入它的群組 ('korvel-cli ports' 列出指令) 後重新登入"}},
    {FindingHintId::OpenFailed,
     {"the system would not open the port: 'korvel-cli ports' says why",
      "系统无法开启此串口: 'korvel-cli ports' 会说明原因",
      "系統無法開啟此串口: 'korvel-cli ports' 會說明原因"}},
    {FindingHintId::Busy,
     {"another program holds the port: close it ('korvel-cli ports' names it) and scan again",
      "另一个程式正在使用此串口: 请关闭它 ('korvel-cli ports' 列出程式) 后再扫描",
      "另一個程式正在使用此串口: 請關閉它 ('korvel-cli ports' 列出程式) 後再掃描"}},
    {FindingHintId::OwnTerminal,
     {"this is the terminal the tool runs in, never a module's line: map the module's adapter "
      "to the port instead",
      "这是工具所在的终端机, 不是模组的线路: 请改为对应模组的转接器",
      "這是工具所在的終端機, 不是模組的線路: 請改為對應模組的轉接器"}},
    {FindingHintId::Silent,
     {"the port opened but nothing came at any setting tried: no module connected or powered, "
      "a wrong cable, or a module at a setting not tried (clear the lock box; korvel-cli: "
      "--no-lock)",
      "串口已开启, 但所有尝试的设定都没有回应: 没有接上模组或模组没有电源, 连接线不对, "
      "或模组使用未尝试的设定 (取消锁定; korvel-cli: --no-lock)",
      "串口已開啟, 但所有嘗試的設定都沒有回應: 沒有接上模組或模組沒有電源, 連接線不對, "
      "或模組使用未嘗試的設定 (取消鎖定; korvel-cli: --no-lock)"}},
    {FindingHintId::Noise,
     {"bytes came at {s} but never a frame: a device at another speed or framing, a device "
      "that streams, or noise on the line; check the setting and the cable",
      "在 {s} 收到资料, 但没有完整的讯框: 可能是速度或格式不同的装置, 持续传送的装置, "
      "或线路杂讯; 请检查设定和连接线",
      "在 {s} 收到資料, 但沒有完整的訊框: 可能是速度或格式不同的裝置, 持續傳送的裝置, "
      "或線路雜訊; 請檢查設定和連接線"}},
    {FindingHintId::BadCheck,
     {"a device answers at {s} but its frames do not check: another kind of device, or a "
      "damaged line; check the cable",
      "在 {s} 有装置回应, 但讯框校验错误: 可能是别种装置, 或线路受损; 请检查连接线",
      "在 {s} 有裝置回應, 但訊框校驗錯誤: 可能是別種裝置, 或線路受損; 請檢查連接線"}},
    {FindingHintId::WrongLength,
     {"a device answers at {s} with frames that check but have the wrong length: a module of "
      "another model or firmware",
      "在 {s} 有装置回应, 讯框校验正确但长度不对: 可能是其他型号或韧体的模组",
      "在 {s} 有裝置回應, 訊框校驗正確但長度不對: 可能是其他型號或韌體的模組"}},
    {FindingHintId::WrongKind,
     {"a device answers at {s} with another kind of frame (a card reader's, or another lead): "
      "a device of another kind, not a KORVEL V5 module",
      "在 {s} 有装置以另一种讯框回应 (读卡机的或其他开头): 是别种装置, 不是 KORVEL V5 模组",
      "在 {s} 有裝置以另一種訊框回應 (讀卡機的或其他開頭): 是別種裝置, 不是 KORVEL V5 模組"}},
    {FindingHintId::Echo,
     {"the port sends back what the tool sends (at {s}): a loopback plug, or an RS-485 adapter "
      "without echo suppression; turn its echo off or connect the module",
      "串口把工具送出的资料原样传回 ({s}): 可能是回路插头, 或没有关闭回音的 RS-485 转接器; "
      "请关闭回音或接上模组",
      "串口把工具送出的資料原樣傳回 ({s}): 可能是迴路插頭, 或沒有關閉回音的 RS-485 轉接器; "
      "請關閉回音或接上模組"}},
    {FindingHintId::Incomplete,
     {"a module answers at {s} but did not give its version or customer text: scan again; a "
      "module that fails again may run another firmware",
      "模组在 {s} 回应, 但没有传回版本或客户资料: 请再扫描一次; 若仍失败, 模组的韧体可能不同",
      "模組在 {s} 回應, 但沒有傳回版本或客戶資料: 請再掃描一次; 若仍失敗, 模組的韌體可能不同"}},
    {FindingHintId::Answered,
     {"a module answers at {s}", "在 {s} 有模组回应", "在 {s} 有模組回應"}},
}};

}  // namespace

// The reference points into the constant table, so it stays valid while the program runs. The text
// comes back as written, with any "{s}" still to be filled in by the caller.
const CatalogueText& FindingHintText(FindingHintId hint) {
  // The first match wins, so a second row for the same hint would have no effect.
  for (const HintRow& row : kHints) {
    if (row.hint == hint)
      return row.text;
  }
  // Reached only for a hint that has no row. The caller then gets the "no device for this port"
  // text with no sign that the lookup failed, so a new FindingHintId needs its own row in kHints.
  return kHints.front().text;
}

}  // namespace korvel
