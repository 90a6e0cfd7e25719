/*
 * Keeps one process-wide table of texts, matched to kKeys by position, and guards each read and
 * change with its mutex. Readers get copies, so a text in hand stays valid while another thread
 * replaces the table's.
 */
#include "Shell/NativeTexts.h"

#include <mutex>

namespace mosaro::shell::NativeTexts {
namespace {

// Entry 0 is the text of "quit", entry 21 that of "zoom". A list shorter than kKeys still compiles
// and leaves the last texts empty.
constexpr std::array<std::string_view, kKeys.size()> kDefaults = {
    "Завершить Mosaro",
    "Закрыть",
    "Экран ноутбука выключен",
    "Оставить так, когда подключён монитор? Если не ответить за 15 секунд, экран включится обратно.",
    "Оставить",
    "Включить обратно",
    "О программе Mosaro",
    "Проверить обновления…",
    "Настройки…",
    "Скрыть Mosaro",
    "Скрыть остальные",
    "Показать все",
    "Правка",
    "Отменить",
    "Повторить",
    "Вырезать",
    "Скопировать",
    "Вставить",
    "Выбрать все",
    "Окно",
    "Свернуть",
    "На весь экран",
};

struct Table {
  std::mutex mutex;
  std::array<std::string, kKeys.size()> texts;
  Table() { fill(); }
  // Takes no lock: reset() already holds the mutex, which cannot be locked twice by one thread.
  void fill() {
    for (std::size_t i = 0; i < kKeys.size(); ++i) texts[i] = std::string(kDefaults[i]);
  }
};

Table& table() {
  static Table* t = new Table;  // never destroyed: menus may be built while the process ends
  return *t;
}

}  // namespace

std::string text(std::string_view key) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    if (kKeys[i] == key) return t.texts[i];
  }
  return {};
}

void set(const std::map<std::string, std::string>& texts) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    if (auto it = texts.find(std::string(kKeys[i])); it != texts.end()) t.texts[i] = it->second;
  }
}

void reset() {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  t.fill();
}

}  // namespace mosaro::shell::NativeTexts
