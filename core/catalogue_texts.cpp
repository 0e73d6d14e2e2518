// Punctuation, digits and Latin letters inside the Chinese texts are ASCII, as
// the controls show them; the product profile names stay in Latin letters.
#include "core/catalogue_texts.h"

namespace korvel {
namespace {

// Holds the source wording of the interface messages, which the MessageCatalogue constructor reads
// through CatalogueTexts() and turns into its cells. A row's position is its message number, so
// inserting, removing or swapping rows changes what Message() returns for the numbers after or
// between them; the numbers in the margin are comments that the compiler doesn't check. Row 19 in
// Traditional Chinese, for example, becomes cell 19 * 3 + 2 = 59. The Chinese literals must reach
// the constructor as UTF-8, because it passes them to EncodeUtf8, and a character missing from the
// target encoding turns that one cell into English.
constexpr std::array<CatalogueText, MessageCatalogue::kRows> kTexts = {{
    /*  0 */ {"KORVEL V5 Tools 0102", "KORVEL V5 工具程式 0102", "KORVEL V5 工具程式 0102"},
    /*  1 */ {"Start Scan Module!", "请先扫描模组!", "請先掃描模組!"},
    /*  2 */ {"Cancel Process Module", "取消处理模组", "取消處理模組"},
    /*  3 */ {"ID", "识别码", "識別碼"},
    /*  4 */ {"BaudRate", "通讯速度", "通訊速度"},
    /*  5 */ {"Set Module Baud Rate (Reset)", "设定通讯速度(重置)", "設定通訊速度(重置)"},
    /*  6 */ {"Process Module", "处理模组", "處理模組"},
    /*  7 */ {"Factory Setting", "出厂设定", "出廠設定"},
    /*  8 */ {"Access PIN", "存取密码", "存取密碼"},
    /*  9 */ {"Default", "预设值", "預設值"},
    /* 10 */ {"S/N Set", "设定序号", "設定序號"},
    /* 11 */ {"Exit", "结束", "結束"},
    /* 12 */ {"Open COM", "开启串口", "開啟串口"},
    /* 13 */ {"Error", "错误", "錯誤"},
    /* 14 */ {"Scan Module", "扫描模组", "掃描模組"},
    /* 15 */ {"S/N", "序号", "序號"},
    /* 16 */ {"No", "编号", "編號"},
    /* 17 */ {"VER", "版本", "版本"},
    /* 18 */ {"Scan COM", "扫描串口", "掃描串口"},
    /* 19 */ {"Get Module Info Ok. (COM", "读取模组资讯完成. (串口", "讀取模組資訊完成. (串口"},
    /* 20 */ {"Get Module Info Error. (COM", "读取模组资讯错误. (串口", "讀取模組資訊錯誤. (串口"},
    /* 21 */ {"Module Not Find", "模组没有连线", "模組沒有連線"},
    /* 22 */ {"Set Module ID", "设定模组识别码", "設定模組識別碼"},
    /* 23 */ {"Set Module ID Ok", "设定模组识别码完成", "設定模組識別碼完成"},
    /* 24 */ {"Set Module ID Error", "设定模组识别码错误", "設定模組識別碼錯誤"},
    /* 25 */ {"Set Module No", "设定模组编号", "設定模組編號"},
    /* 26 */ {"Set Module No Ok", "设定模组编号完成", "設定模組編號完成"},
    /* 27 */ {"Set Module No Error", "设定模组编号错误", "設定模組編號錯誤"},
    /* 28 */ {"Read Card", "读取卡片", "讀取卡片"},
    /* 29 */ {"Cancel Read Card", "取消读取卡片", "取消讀取卡片"},
    /* 30 */ {"Read Card Ok", "读取卡片完成", "讀取卡片完成"},
    /* 31 */ {"Read Card Error", "读取卡片错误", "讀取卡片錯誤"},
    /* 32 */ {"Set Module BaudRate", "设定模组通讯速度", "設定模組通訊速度"},
    /* 33 */ {"Set Module BaudRate Ok", "设定模组通讯速度完成", "設定模組通訊速度完成"},
    /* 34 */ {"Set Module BaudRate Error", "设定模组通讯速度错误", "設定模組通訊速度錯誤"},
    /* 35 */ {"Customer", "注册单位", "註冊單位"},
    /* 36 */ {"Clear Customer Register", "清除注册单位", "清除註冊單位"},
    /* 37 */ {"Clear Customer Register Ok", "清除注册单位完成", "清除註冊單位完成"},
    /* 38 */ {"Clear Customer Register Error", "清除注册单位错误", "清除註冊單位錯誤"},
    /* 39 */ {"Set Factory Default", "设定出厂预设值", "設定出廠預設值"},
    /* 40 */ {"Set Factory Default Ok", "设定出厂预设值完成", "設定出廠預設值完成"},
    /* 41 */ {"Set Factory Default Error", "设定出厂预设值错误", "設定出廠預設值錯誤"},
    /* 42 */ {"Set HXT41B Default", "设定 HXT41B 预设值", "設定 HXT41B 預設值"},
    /* 43 */ {"Set HXT41B Default Ok", "设定 HXT41B 预设值完成", "設定 HXT41B 預設值完成"},
    /* 44 */ {"Set HXT41B Default Error", "设定 HXT41B 预设值错误", "設定 HXT41B 預設值錯誤"},
    /* 45 */ {"Set RM7400 Default", "设定 RM7400 预设值", "設定 RM7400 預設值"},
    /* 46 */ {"Set RM7400 Default Ok", "设定 RM7400 预设值完成", "設定 RM7400 預設值完成"},
    /* 47 */ {"Set RM7400 Default Error", "设定 RM7400 预设值错误", "設定 RM7400 預設值錯誤"},
    /* 48 */ {"Set GLADEN Default", "设定 GLADEN 预设值", "設定 GLADEN 預設值"},
    /* 49 */ {"Set GLADEN Default Ok", "设定 GLADEN 预设值完成", "設定 GLADEN 預設值完成"},
    /* 50 */ {"Set GLADEN Default Error", "设定 GLADEN 预设值错误", "設定 GLADEN 預設值錯誤"},
    /* 51 */ {"Set MEROVANT Default", "设定 MEROVANT 预设值", "設定 MEROVANT 預設值"},
    /* 52 */ {"Set MEROVANT Default Ok", "设定 MEROVANT 预设值完成", "設定 MEROVANT 預設值完成"},
    /* 53 */ {"Set MEROVANT Default Error", "设定 MEROVANT 预设值错误", "設定 MEROVANT 預設值錯誤"},
    /* 54 */ {"Set CORDIX Default", "设定 CORDIX 预设值", "設定 CORDIX 預設值"},
    /* 55 */ {"Set CORDIX Default Ok", "设定 CORDIX 预设值完成", "設定 CORDIX 預設值完成"},
    /* 56 */ {"Set CORDIX Default Error", "设定 CORDIX 预设值错误", "設定 CORDIX 預設值錯誤"},
    /* 57 */ {"Set Factory Test", "设定工厂测试", "設定工廠測試"},
    /* 58 */ {"Set Factory Test Ok", "设定工厂测试完成", "設定工廠測試完成"},
    /* 59 */ {"Set Factory Test Error", "设定工厂测试错误", "設定工廠測試錯誤"},
    /* 60 */ {"Set LOTA Default", "设定 LOTA 预设值", "設定 LOTA 預設值"},
    /* 61 */ {"Set LOTA Default Ok", "设定 LOTA 预设值完成", "設定 LOTA 預設值完成"},
    /* 62 */ {"Set LOTA Default Error", "设定 LOTA 预设值错误", "設定 LOTA 預設值錯誤"},
}};

}  // namespace

// The array's length is part of the return type, so the constructor can index rows 0 to kRows - 1
// without a check of its own. Raising kRows without adding rows still compiles and leaves
// value-initialised entries at the end, while more rows than kRows is a compile error. From row 36
// on the rows run in threes, the action, its Ok and its Error, as in 39, 40 and 41.
const std::array<CatalogueText, MessageCatalogue::kRows>& CatalogueTexts() {
  // The table is constexpr at namespace scope, so it is ready before any dynamic initialisation
  // and lasts for the whole run: a catalogue built before main can read it, and the reference
  // never dangles.
  return kTexts;
}

}  // namespace korvel
