/*
 * Supplies the Russian wording of the onboarding, first-open and setup-card texts. The methods
 * keep no state: each call builds a new string, so a text already fetched stays valid and stays
 * Russian when the language is switched. Nearly all return a fixed literal; the step counter and
 * the move failure join their arguments into the sentence with concat(). The methods are virtual
 * and have bodies here, so a derived table that leaves one out shows the Russian text in its
 * place.
 */
#include "strings/AccountTexts.h"

#include "strings/TextFormat.h"

namespace mosaro {

// Onboarding pages.

std::string AccountTexts::welcomeTitle() const { return "Каждому окну — своё место"; }
// Adjacent literals are joined with nothing between them, so the space before the first closing
// quote is what keeps the words apart. The other texts split over two lines depend on the same
// space.
std::string AccountTexts::welcomeText() const {
  return "Задайте раскладку один раз, и Mosaro сохранит её на каждом рабочем столе и мониторе. Настройка "
         "займёт пару минут.";
}
std::string AccountTexts::accessStepTitle() const { return "Доступ к управлению окнами"; }
// Tells the user exactly what is read from the window manager and that window contents are not. If
// the program starts to read more, this text and its English counterpart must change with it.
std::string AccountTexts::accessStepText() const {
  return "Чтобы расставлять окна, Mosaro узнаёт у оконного менеджера их положение, размер и заголовки, а "
         "содержимое окон не читает. Ничего разрешать для этого не нужно.";
}
// The label offers another check, not a settings page, which fits accessStepText(): there is no
// permission for the user to grant.
std::string AccountTexts::openSystemSettings() const { return "Проверить снова"; }
// States what was found instead of asking for a permission, for the same reason.
std::string AccountTexts::waitingPermission() const { return "Оконный менеджер не сообщает список окон"; }
std::string AccountTexts::granted() const { return "Доступ получен"; }
std::string AccountTexts::recordTitle() const { return "Плавное перемещение окон"; }
// Promises that window pictures stay in memory and last only as long as the animation. A cache on
// disk or a longer-lived copy would make this sentence untrue.
std::string AccountTexts::recordText() const {
  return "Снимки окон позволяют им плавно вставать в плитки. X-сервер отдаёт их через расширение Composite; "
         "они существуют только в памяти и только во время анимации: на диск ничего не сохраняется.";
}
std::string AccountTexts::recordNotGranted() const { return "Снимки окон недоступны"; }
// Names the same extension as recordText(), so that the reader can tie the jumping windows to what
// is missing.
std::string AccountTexts::recordRestartNote() const {
  return "Без расширения Composite окна перескакивают на место. Этот шаг можно пропустить.";
}
// The three choices that follow each have a title, a short line and a longer note. The note
// repeats the point of the short line in full, so the two should be changed together.
std::string AccountTexts::presetTitle() const { return "Расставить окна на этом рабочем столе?"; }
std::string AccountTexts::smart() const { return "Смарт-пресет"; }
std::string AccountTexts::smartSub() const { return "Плитки под открытые окна"; }
// Ends with the same sentence as templateNote(); keep the two alike, since they describe
// alternatives of one choice.
std::string AccountTexts::smartNote() const {
  return "Mosaro подберёт плитки для окон, открытых сейчас. Пресет можно изменить в любой момент.";
}
std::string AccountTexts::template_() const { return "Шаблон"; }
std::string AccountTexts::templateSub() const { return "Две или три колонки, главная — в центре"; }
std::string AccountTexts::templateNote() const {
  return "Окна встанут в готовую сетку. Пресет можно изменить в любой момент.";
}
std::string AccountTexts::draw() const { return "Нарисовать самому"; }
std::string AccountTexts::drawSub() const { return "Откроется редактор пресетов"; }
// Says that the editor opens, as drawSub() does, because this choice leads to another window
// instead of arranging anything by itself.
std::string AccountTexts::drawNote() const {
  return "Откроется редактор: разделите экран на плитки так, как вам удобно.";
}
std::string AccountTexts::gesturesTitle() const { return "Три жеста, которые стоит знать"; }
std::string AccountTexts::gesturesText() const { return "Их можно попробовать прямо сейчас на своих окнах."; }
// The key is written out here and again in optionDragNote(). A change of the modifier has to reach
// both, in each language.
std::string AccountTexts::optionDrag() const { return "Alt + перетаскивание"; }
std::string AccountTexts::optionDragNote() const {
  return "Удерживайте Alt и перетащите окно — оно встанет в плитку.";
}
std::string AccountTexts::divider() const { return "Разделитель"; }
std::string AccountTexts::dividerNote() const {
  return "Потяните границу между окнами — соседние окна изменят размер.";
}
std::string AccountTexts::stack() const { return "Стопка"; }
std::string AccountTexts::stackNote() const { return "Перетащите окно на другое — и они станут вкладками."; }
std::string AccountTexts::doneTitle() const { return "Всё готово"; }
// Points to the tray as the place of the presets, editor and settings, the same three that
// menuPicture() lists.
std::string AccountTexts::doneText() const {
  return "Mosaro живёт в системном трее: там пресеты, редактор и настройки. Основные действия доступны с "
         "клавиатуры.";
}
std::string AccountTexts::launchAtLogin() const { return "Открывать Mosaro при входе в систему"; }

// Onboarding footer buttons and step counter.

std::string AccountTexts::start() const { return "Начать"; }
std::string AccountTexts::back() const { return "Назад"; }
// The same word as continueSetup(), but a separate entry, so the wizard's button and the card's
// button can be reworded independently.
std::string AccountTexts::next() const { return "Продолжить"; }
std::string AccountTexts::skip() const { return "Пропустить"; }
std::string AccountTexts::arrange() const { return "Расставить"; }
std::string AccountTexts::openEditor() const { return "Открыть редактор"; }
std::string AccountTexts::finish() const { return "Готово"; }
// stepOf(2, 5) gives "Шаг 2 из 5". Both numbers appear as passed, so a caller that counts pages
// from zero must add one. The noun stands before the number and therefore needs no plural forms.
std::string AccountTexts::stepOf(int n, int total) const {
  return concat({"Шаг ", number(n), " из ", number(total)});
}

// Illustrations and the shortcut list of the last onboarding page.

std::string AccountTexts::accessibility() const { return "Окна"; }
std::string AccountTexts::privacyAndSecurity() const { return "Оконный менеджер"; }
std::string AccountTexts::menuPicture() const { return "Пресеты, редактор, настройки"; }
// The range is part of the text and does not follow the number of presets that exist.
std::string AccountTexts::applyPreset() const { return "Включить пресет 1–9"; }
// One entry covers both directions, so the list needs a single row for the pair.
std::string AccountTexts::halves() const { return "Окно в левую или правую половину"; }

// First-open dialog.

std::string AccountTexts::moveTitle() const { return "Переместить Mosaro в папку «Applications»?"; }
// The folder name stays in Latin letters wherever the Russian texts mention it, and this text adds
// that it is the one inside the home folder.
std::string AccountTexts::moveText() const {
  return "Mosaro запущен с образа диска. Переместите его в папку «Applications» в домашней папке, чтобы "
         "завершить установку.";
}
std::string AccountTexts::moveNote() const { return "Образ диска будет отключён, а Mosaro откроется снова."; }
std::string AccountTexts::moveAndOpen() const { return "Переместить и открыть"; }
std::string AccountTexts::dontMove() const { return "Не перемещать"; }
// Gives the user a way to finish by hand, since trying again without write access would end the
// same way.
std::string AccountTexts::moveNoPermission() const {
  return "Нет прав на запись в папку «Applications». Скопируйте Mosaro туда сами в файловом менеджере.";
}
// The reason is added unchanged after the colon, so its language and punctuation are the caller's
// concern. An empty reason leaves the text ending in a colon and a space.
std::string AccountTexts::moveFailed(std::string_view reason) const {
  return concat({"Не удалось переместить Mosaro: ", reason});
}
std::string AccountTexts::showInFinder() const { return "Показать в папке"; }

// Setup card of the menu-bar panel.

std::string AccountTexts::setupTitle() const { return "Настройка не завершена"; }
// Gives no exact number, which avoids the Russian plural forms: 1 шаг, 2 шага, 5 шагов.
std::string AccountTexts::setupNote() const { return "Осталось несколько шагов."; }
std::string AccountTexts::continueSetup() const { return "Продолжить"; }

}  // namespace mosaro
