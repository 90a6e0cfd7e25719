/*
 * Gives the Russian wording of the interface, one const method per text, grouped by the part of
 * the interface that shows it. Fixed texts come straight from literals, while texts with names,
 * numbers or sizes are joined by concat(), which adds no spaces or punctuation of its own. The
 * methods return new strings and keep no state, so they can be called in any order. A few hold
 * logic: _days() picks a plural form, settingsNotSavedNote() picks a sentence by cause, and
 * menuBarClock() lays out a local time through clockFields().
 */
#include "strings/Texts.h"

#include "strings/TextFormat.h"

namespace mosaro {

// Puts the number before the form of "day" that Russian grammar asks for, chosen by the last two
// digits: 1 and 21 take "день", 3 and 24 take "дня", 5, 11 and 20 take "дней". The last form is
// the starting value, so the branches below handle just the exceptions to it.
std::string _days(int n) {
  const int lastTwo = (n % 100 + 100) % 100;
  const int last = lastTwo % 10;
  const char* word = "дней";
  // A tens digit of 1 means 11 to 19, also within 111 to 119, and these keep "дней" whatever their
  // last digit. Without this test 11 would read "11 день" and 12 would read "12 дня".
  if (lastTwo / 10 != 1) {
    if (last == 1) {
      word = "день";
    } else if (last >= 2 && last <= 4) {
      word = "дня";
    }
  }
  return concat({number(n), " ", word});
}

// Menu-bar menu, toasts, questions and hints raised by the controller.

std::string Texts::arranged() const { return "Окна расставлены"; }
std::string Texts::arrangedNote(std::string_view name, std::string_view app, bool built,
                                std::optional<std::string_view> usage) const {
  // The text is built in two steps because its ending depends on `usage`. With name "Работа", app
  // "Терминал", built true and usage "2 ч 5 мин" it reads "Пресет «Работа» собран. Главное
  // приложение — Терминал: 2 ч 5 мин сегодня."
  std::string text =
      concat({"Пресет «", name, "» ", built ? "собран" : "подстроен", ". Главное приложение — ", app});
  // The test is for presence, not for content: an empty but present `usage` still takes the first
  // branch. Neither branch ends in a period, because the return below adds one for both.
  text += usage ? concat({": ", *usage, " сегодня"}) : std::string(", оно было активным");
  return text + ".";
}
std::string Texts::builtInDisplay() const { return "Встроенный дисплей"; }
std::string Texts::builtInOffAlert() const { return "Экран ноутбука выключен"; }
std::string Texts::builtInOffAlertNote() const {
  // The 15 seconds are part of the literal, so this sentence does not follow a changed waiting
  // time by itself. hostTexts() also hands it out, next to builtInOffAlert() and the two answers
  // leaveItSo() and turnBackOn().
  return "Оставить так, когда подключён монитор? Если не ответить за 15 секунд, экран включится обратно.";
}
std::string Texts::close() const { return "Закрыть"; }
std::string Texts::connectedTitle(std::string_view name) const {
  // The quotation marks are added here, so `name` is passed bare; a name that brings its own would
  // show them twice.
  return concat({"Подключён «", name, "»"});
}
std::string Texts::copyOf(std::string_view name) const {
  return concat({name, " (копия)"});
}
std::string Texts::count() const { return "Считать"; }
// The trailing underscore is needed because `delete` is a C++ keyword and cannot name a method.
std::string Texts::delete_() const { return "Удалить"; }
std::string Texts::desktopName(int n) const {
  return concat({"Рабочий стол ", number(n)});
}
std::string Texts::dontArrange() const { return "Не расставлять"; }
std::string Texts::dontAskAgain() const { return "Больше не спрашивать"; }
std::string Texts::dontCount() const { return "Не считать"; }
std::string Texts::dontTurnOff() const { return "Не выключать"; }
std::string Texts::dropAsTab() const { return "Вкладкой"; }
std::string Texts::dropSwap() const { return "Поменять местами · Shift — вкладкой"; }
std::string Texts::goneDesktop() const { return "стол, которого сейчас нет"; }
std::string Texts::hintCounter(int n, int total) const {
  // Both numbers are printed as given, position first: 2 and 3 give "Подсказка 2 из 3". The
  // position is expected to count from 1, since nothing is added to it here.
  return concat({"Подсказка ", number(n), " из ", number(total)});
}
std::string Texts::hintDivider() const { return "Потяните его — соседние окна изменят размер."; }
// The method takes no argument and returns the {key} marker unfilled, so the key's name has to be
// put in afterwards. Keep the marker's spelling when rewording the hint, or that replacement has
// nothing to find.
std::string Texts::hintDrag() const { return "Удерживайте {key} — окно встанет в плитку."; }
std::string Texts::hintStack() const { return "Отпустите — окна сложатся во вкладки."; }
std::string Texts::howToSetUp() const { return "Как настроить"; }
std::string Texts::keep() const { return "Сохранить"; }
std::string Texts::keepArranged() const { return "Оставить"; }
// Worded like keepArranged(), but this is the text hostTexts() sends for the laptop-screen alert.
// Keeping two methods lets one wording change without touching the other.
std::string Texts::leaveItSo() const { return "Оставить"; }
std::string Texts::linkNotRun() const { return "Ссылка не выполнена"; }
std::string Texts::linkNotRunNote() const {
  // "Fresh" gets its number in mosaroCommandNote(), which tells the user that a signature holds
  // for 30 seconds. The two texts describe one rule and need to agree.
  return "У ссылки нет свежей подписи. Ссылки подписывает команда mosaro.";
}
std::string Texts::measuringApp(std::string_view app, int n, int total) const {
  // Gives a progress line such as "Терминал · 2 из 5". The app's name stands outside the sentence,
  // before the dot, so it needs no Russian case ending.
  return concat({app, " · ", number(n), " из ", number(total)});
}
std::string Texts::measuringWindows() const { return "Измерение окон"; }
std::string Texts::menuAbout() const { return "О программе Mosaro"; }
std::string Texts::menuAuto() const { return "Расставить автоматически"; }
std::string Texts::menuBuiltInOff() const { return "Выключить встроенный дисплей"; }
std::string Texts::menuBuiltInOn() const { return "Включить встроенный дисплей"; }
std::string Texts::menuCheckUpdates() const { return "Проверить обновления…"; }
std::string Texts::menuClear() const { return "Выключить пресеты и вернуть окна"; }
std::string Texts::menuCopy() const { return "Скопировать"; }
std::string Texts::menuCut() const { return "Вырезать"; }
std::string Texts::menuEdit() const { return "Правка"; }
std::string Texts::menuEditor() const { return "Настроить пресеты…"; }
std::string Texts::menuHide() const { return "Скрыть Mosaro"; }
std::string Texts::menuHideOthers() const { return "Скрыть остальные"; }
std::string Texts::menuInstallUpdate(std::string_view version) const {
  // The ellipsis is a piece of its own after the version, so `version` is passed as the bare
  // number, without a trailing mark.
  return concat({"Установить версию ", version, "…"});
}
std::string Texts::menuMinimize() const { return "Свернуть"; }
std::string Texts::menuPanel() const { return "Открыть панель"; }
std::string Texts::menuPaste() const { return "Вставить"; }
std::string Texts::menuRedo() const { return "Повторить"; }
std::string Texts::menuSelectAll() const { return "Выбрать все"; }
std::string Texts::menuShowAll() const { return "Показать все"; }
std::string Texts::menuUndo() const { return "Отменить"; }
std::string Texts::menuWindow() const { return "Окно"; }
std::string Texts::monitor() const { return "Монитор"; }
std::string Texts::newPresetName() const { return "Новый пресет"; }
std::string Texts::newPresetNote() const {
  return "Он включается сам, когда вы переходите на этот рабочий стол.";
}
std::string Texts::newPresetTitle(std::string_view name) const {
  // Unlike newPresetName(), which is a complete default name, this is a heading around a name that
  // already exists.
  return concat({"Новый пресет «", name, "»"});
}
std::string Texts::noOtherScreen() const { return "Другого экрана нет"; }
std::string Texts::noOtherScreenNote() const {
  return "Окно можно перенести на другой экран, когда подключено больше одного.";
}
// The lower-case twin of noPreset(), for use after other words on a line. A change of wording
// belongs in both.
std::string Texts::noPresetLower() const { return "без пресета"; }
std::string Texts::ok() const { return "ОК"; }
// Both arguments are ready-made strings of the same type, so the compiler does not notice if they
// are swapped. The mode asked for comes first and the one in force second: "144 Гц" and "60 Гц"
// give "Вместо 144 Гц включён 60 Гц."
std::string Texts::otherModeNote(std::string_view wanted, std::string_view actual) const {
  return concat({"Вместо ", wanted, " включён ", actual,
                 ". Вероятно, кабель или хаб согласовали меньшую скорость. Переподключите кабель, и Mosaro "
                 "сам включит нужный режим."});
}
std::string Texts::otherModeTitle(std::string_view name) const {
  return concat({"«", name, "» подключён в другом режиме"});
}
std::string Texts::outOfTiles() const { return "Убрать из плиток"; }
std::string Texts::presets() const { return "Пресеты"; }
std::string Texts::quit() const { return "Завершить Mosaro"; }
std::string Texts::revertToOld() const { return "Вернуть"; }
std::string Texts::savedInPreset(std::string_view name, bool newTiles) const {
  // `newTiles` changes one noun, and the two results match the two questions below: "плитки" goes
  // with saveNewTiles() and "размеры" with saveTileSizes(). Pairing them the other way would ask
  // about one thing and explain another.
  return concat({"Новые ", newTiles ? "плитки" : "размеры", " сохранятся в пресете «", name, "»."});
}
std::string Texts::saveNewTiles() const { return "Сохранить новые плитки?"; }
std::string Texts::saveTileSizes() const { return "Сохранить размеры плиток?"; }
// Differs from settings() by the ellipsis, which menus use for an item that opens a window.
// hostTexts() takes this form for its "settings" entry.
std::string Texts::settingsEllipsis() const { return "Настройки…"; }
std::string Texts::smartPreset() const { return "Смарт-пресет"; }
std::string Texts::turnBackOn() const { return "Включить обратно"; }
std::string Texts::turnOff() const { return "Выключить"; }
std::string Texts::turnOffBuiltInQuestion() const {
  return "Выключать встроенный дисплей, пока подключён этот монитор?";
}
std::string Texts::usageAskText() const {
  // The 30 days are spelled out here and again in countAppTimeNote() and weekStatsNote(). A change
  // to how long usage is kept has to reach all three, since this is the text on which the user
  // decides whether to allow counting.
  return "Тогда приложение, в котором вы проводите больше всего времени, окажется в центре. Mosaro считает "
         "только секунды по приложениям, хранит их на этом компьютере 30 дней и никуда не отправляет.";
}
std::string Texts::usageAskTitle() const { return "Считать время в приложениях?"; }
std::string Texts::whichPreset() const { return "Какой пресет включать на этом рабочем столе?"; }
std::string Texts::windowKeepsSize() const { return "Это окно не меняет размер"; }
std::string Texts::windowKeepsSizeNote(std::string_view app) const {
  // The app's name is put in quotation marks after the word "Приложение", so the sentence stays
  // grammatical whatever the name is: the verb agrees with that word and not with the name.
  return concat({"Приложение «", app,
                 "» не даёт изменить размер этого окна, поэтому Mosaro только переместил его."});
}
std::string Texts::settingsNotRead() const { return "Настройки не прочитаны"; }
std::string Texts::settingsNotReadNote(std::string_view path, std::string_view reason) const {
  // `reason` is passed without a closing period, because one follows it here. The last sentence is
  // a promise about behaviour: changes made in this run are not kept.
  return concat({path, ": ", reason, ". Изменения этого запуска не сохранятся."});
}
std::string Texts::settingsNotSaved() const { return "Настройки не сохранены"; }
std::string Texts::settingsNotSavedNote(SaveTrouble trouble, std::string_view folder, std::string_view reason) const {
  // The cause decides which arguments are used. A full disk needs neither, a read-only disk and a
  // refused folder show just `folder`, and the remaining causes show just `reason`. An unused
  // argument is ignored, so it may be empty.
  switch (trouble) {
    case SaveTrouble::diskFull:
      return "Диск заполнен. Mosaro сохранит настройки, как только на нём снова появится место.";
    case SaveTrouble::readOnly:
      return concat({"Диск с папкой «", folder,
                     "» доступен только для чтения. Mosaro сохранит настройки, как только сможет писать туда."});
    case SaveTrouble::notAllowed:
      return concat({"Mosaro не разрешено писать в папку «", folder,
                     "». Настройки будут сохранены, как только это станет возможно."});
    // Leaves the switch for the general sentence at the end, which also serves a value outside the
    // enumeration. `ours` next to it returns on its own because its promise differs: it tries
    // again when the settings change, not by itself.
    case SaveTrouble::other: break;
    case SaveTrouble::ours: return concat({reason, ". Mosaro попробует ещё раз, когда настройки изменятся."});
  }
  // Starts with `reason`, so that string opens the sentence as the user sees it, and it must not
  // end in a period of its own.
  return concat({reason, ". Mosaro попробует сохранить их ещё раз."});
}
std::string Texts::startAfresh() const { return "Начать заново"; }

// Menu-bar panel.

std::string Texts::accessNote() const {
  // Access here depends on the window manager and not on a permission the user grants. EWMH is the
  // X desktop convention through which a window manager publishes its list of windows, and without
  // that list there are no windows to move.
  return "Оконный менеджер не сообщает список своих окон (EWMH), и Mosaro не может их перемещать. Mosaro "
         "начнёт работу, как только запустится оконный менеджер, который его сообщает.";
}
std::string Texts::accessTitle() const { return "Mosaro нужен доступ к управлению окнами"; }
std::string Texts::activeWindow() const { return "Активное окно"; }
// The wording is "check again", whatever the method's name suggests. It fits accessNote(), where
// the cure is a window manager that starts reporting its windows, so the user has nothing to
// allow.
std::string Texts::allow() const { return "Проверить снова"; }
std::string Texts::allPresets() const { return "Все пресеты"; }
std::string Texts::asBefore() const { return "Вернуть как было"; }
std::string Texts::builtInOff() const { return "выключен"; }
std::string Texts::builtInSwitch() const { return "Встроенный дисплей включён"; }
std::string Texts::centered() const { return "По центру"; }
std::string Texts::changed() const { return "изменён"; }
std::string Texts::editor() const { return "Редактор"; }
// hostTexts() also sends this text under the key "zoom", so rewording it for the panel changes the
// label of the host's window button too.
std::string Texts::fullScreen() const { return "На весь экран"; }
std::string Texts::leftHalf() const { return "Левая половина"; }
std::string Texts::newPreset() const { return "новый"; }
std::string Texts::noActiveWindow() const { return "нет"; }
std::string Texts::noPreset() const { return "Без пресета"; }
std::string Texts::noPresetsYet() const { return "Пресетов пока нет. Создайте первый в редакторе."; }
std::string Texts::notRetina() const { return "не HiDPI"; }
std::string Texts::oneScreenOnly() const { return "Подключён только один экран"; }
std::string Texts::otherPreset() const { return "Другой пресет"; }
std::string Texts::otherScreen() const { return "На другой экран"; }
std::string Texts::presetOff() const { return "Пресет выключен"; }
std::string Texts::presetOn() const { return "Пресет включён"; }
std::string Texts::remove() const { return "Убрать"; }
std::string Texts::resolution() const { return "Разрешение и частота обновления"; }
// Same word as revertToOld() in the controller's group. Whoever rewords one has to decide about
// the other, as nothing links them.
std::string Texts::revert() const { return "Вернуть"; }
std::string Texts::rightHalf() const { return "Правая половина"; }
std::string Texts::thisDesktop() const { return "Этот рабочий стол"; }
std::string Texts::update() const { return "Обновить"; }
std::string Texts::updateNote() const {
  return "Mosaro обновится за минуту и откроется снова. Пресеты и настройки сохранятся.";
}
std::string Texts::updateTitle(std::string_view version) const {
  // Has no closing period because it is a title; updateReadyNote() gives the same words as a full
  // sentence with one.
  return concat({"Доступна версия ", version});
}

// Editor window: rail, preset strip and canvas.

std::string Texts::addAppHint() const { return "Двойной щелчок —\nдобавить приложение"; }
std::string Texts::apply() const { return "Применить"; }
std::string Texts::cancel() const { return "Отмена"; }
std::string Texts::createPreset() const { return "Создать пресет"; }
std::string Texts::deleteNote() const {
  // The week named here is the same stay as the 7 days in trashNote(), so the two have to change
  // together.
  return "Пресет неделю пролежит в Корзине, и оттуда его можно будет восстановить.";
}
std::string Texts::deletePreset() const { return "Удалить пресет"; }
std::string Texts::deleteQuestion(std::string_view name) const {
  return concat({"Удалить «", name, "»?"});
}
std::string Texts::desktops() const { return "Рабочие столы"; }
std::string Texts::desktopsShort() const { return "Столы"; }
std::string Texts::displays() const { return "Экраны"; }
std::string Texts::duplicate() const { return "Дублировать"; }
std::string Texts::monitorAbsent() const {
  return "Монитор не подключён: раскладка показана для 3440 × 1440, а пресет будет работать на основном "
         "экране.";
}
std::string Texts::newPresetTile() const { return "Новый"; }
std::string Texts::noPresetsForDisplay() const { return "Для этого экрана пока нет пресетов."; }
// Same wording as presetOn() in the panel, kept apart so that the editor's label can change alone.
std::string Texts::presetActive() const { return "Пресет включён"; }
std::string Texts::presetName() const { return "Название пресета"; }
std::string Texts::rename() const { return "Переименовать"; }
std::string Texts::settings() const { return "Настройки"; }
std::string Texts::templates() const { return "Шаблоны"; }
std::string Texts::trash() const { return "Корзина"; }
std::string Texts::unnamed() const { return "Без названия"; }

// Tile and preset inspectors.

std::string Texts::add() const { return "Добавить"; }
std::string Texts::alongEdge() const { return "Вдоль края"; }
std::string Texts::anyStep() const { return "любой"; }
std::string Texts::anyWindowOf(std::string_view app) const {
  // The name follows without quotation marks, unlike in measureFailed() or windowKeepsSizeNote(),
  // so it reads as part of a short label.
  return concat({"Любое окно ", app});
}
std::string Texts::apps() const { return "Приложения"; }
std::string Texts::ask() const { return "Спрашивать"; }
std::string Texts::asTabs() const { return "Вкладками"; }
std::string Texts::deleteTile() const { return "Удалить плитку"; }
std::string Texts::desktopEdits() const { return "Изменения на рабочем столе"; }
std::string Texts::gaps() const { return "Отступы между окнами"; }
std::string Texts::highlightedOnScreen() const { return "Окно подсвечено на экране"; }
std::string Texts::hoverToHighlight() const {
  return "Наведите указатель на окно — оно подсветится на экране.";
}
std::string Texts::inOtherTile(std::string_view apps) const {
  // `apps` is one finished string. If a tile holds several apps, the caller joins their names
  // first, and the quotation marks then enclose the whole list.
  return concat({"в плитке «", apps, "»"});
}
std::string Texts::inThisTile() const { return "в этой плитке"; }
std::string Texts::inTurn() const { return "окна по очереди"; }
std::string Texts::leftAndRight() const { return "Слева и справа"; }
std::string Texts::maxSize(std::string_view w, std::string_view h) const {
  // Width comes before height, as in minSize() and stepSize(). These take strings, not numbers, so
  // the caller decides how a dimension is written, including one that has no value.
  return concat({"макс. ", w, " × ", h});
}
std::string Texts::measure() const { return "Измерить"; }
std::string Texts::measureFailed(std::string_view app) const {
  // One of three texts for a measurement that did not succeed. This one is for a window that was
  // there but gave no result, measureNoAccess() is for missing access to windows, and
  // measureNoWindow() is for a window that was not found on this desktop.
  return concat({"Окно «", app, "» не удалось измерить. Попробуйте ещё раз."});
}
std::string Texts::measureNoAccess() const {
  return "Чтобы измерять окна, Mosaro нужен доступ к ним.";
}
std::string Texts::measureNote() const {
  return "Mosaro ненадолго уменьшает и увеличивает окно приложения, а затем возвращает его на место.";
}
std::string Texts::measureNoWindow(std::string_view app) const {
  // The advice covers the reasons a running app's window may not be seen here: it is on another
  // desktop, or it is minimized. The app's name is used once, so the later sentences say "it" and
  // need no case endings.
  return concat({"Mosaro не видит окно «", app,
                 "» на этом рабочем столе. Если оно открыто, перенесите его на этот стол, разверните, если "
                 "оно свёрнуто, и попробуйте ещё раз."});
}
std::string Texts::minSize(std::string_view w, std::string_view h) const {
  return concat({"мин. ", w, " × ", h});
}
// Stands in place of minSize() when there are no numbers to give it, which keeps an empty or zero
// size out of the label.
std::string Texts::minUnknown() const { return "минимальный размер неизвестен"; }
std::string Texts::movesNeighbours() const { return "Меняются и соседние окна"; }
std::string Texts::neighboursGrow() const { return "Соседние плитки растут"; }
std::string Texts::noAppsYet() const {
  // Quotes the button «Добавить», the wording of add(). If that label changes, this sentence has
  // to change with it, or it points to a button that does not exist.
  return "Приложений пока нет. Дважды щёлкните по плитке или нажмите «Добавить».";
}
std::string Texts::notInPreset() const { return "нет в пресете"; }
std::string Texts::onlyThisWindow() const { return "Меняется только это окно"; }
std::string Texts::onNoDesktop() const {
  // Names the page «Рабочие столы» exactly as desktops() does, so the user can find it. Reword the
  // two together.
  return "Пока ни на одном. Пресет выбирается на странице «Рабочие столы» или при первом переходе на "
         "рабочий стол.";
}
std::string Texts::placeStaysEmpty() const { return "Плитка остаётся пустой"; }
std::string Texts::presetHint() const {
  return "Выберите плитку в раскладке, чтобы назначить приложения, задать точный размер или разделить её. "
         "Тяните границы: части двигаются по отдельности и прилипают, а кружок на их стыке двигает всю "
         "линию.";
}
std::string Texts::remember() const { return "Запоминать"; }
std::string Texts::removeFromTile() const { return "Убрать из плитки"; }
std::string Texts::resetOwnSize() const { return "Сбросить собственный размер окна"; }
std::string Texts::screen() const { return "Экран"; }
std::string Texts::severalWindows() const { return "Несколько окон в плитке"; }
std::string Texts::sideBySide() const { return "Рядом"; }
std::string Texts::sideBySideNote() const {
  return "Окна делят плитку поровну.";
}
std::string Texts::size() const { return "Размер"; }
std::string Texts::tileWidth() const { return "Ширина"; }
std::string Texts::tileHeight() const { return "Высота"; }
std::string Texts::stepSize(std::string_view w, std::string_view h) const {
  return concat({"шаг ", w, " × ", h});
}
// Describes what a click on a tab does: the first brings the app forward, a second moves to its
// next window. It explains the tabs choice as sideBySideNote() explains the other one.
std::string Texts::tabsNote() const {
  return "Окна лежат друг на друге на всю плитку, а рядом с ними — вкладки с иконками приложений: щелчок "
         "выводит приложение вперёд, повторный щелчок — его следующее окно. Полосу вкладок можно перетащить "
         "к другому краю плитки и вдоль него.";
}
std::string Texts::tile() const { return "Плитка"; }
std::string Texts::topAndBottom() const { return "Сверху и снизу"; }
std::string Texts::whenAppClosed() const { return "Когда приложение закрыто"; }
std::string Texts::wholePreset() const { return "Пресет"; }
std::string Texts::windowEdge() const { return "Перетаскивание края окна"; }
// Speaks of "the opposite" without saying what that is, so it holds for both settings of the
// window edge: movesNeighbours() and onlyThisWindow() swap roles while Super is held.
std::string Texts::windowEdgeNote() const { return "Удерживайте Super, чтобы в этот раз сделать наоборот."; }
std::string Texts::windowOpen(int n) const {
  // The impersonal "открыто" after the number fits 1, 2 and 5 alike, so no plural form has to be
  // chosen as in _days(). windowsOf() uses the same trick.
  return concat({"Окно · ", number(n), " открыто"});
}
std::string Texts::windowsOf(std::string_view app, int n) const {
  return concat({"Окна ", app, " · ", number(n), " открыто"});
}

// Settings page.

std::string Texts::app() const { return "Приложение"; }
std::string Texts::appearance() const { return "Оформление"; }
std::string Texts::appTime() const { return "Время в приложениях"; }
std::string Texts::autoMeasure() const { return "Измерять размеры окон автоматически"; }
std::string Texts::autoMeasureNote() const {
  // Close to measureNote(), but it describes measuring that starts by itself, once per new app
  // before a smart preset is built, while measureNote() is about the single app being measured.
  return "Перед сборкой смарт-пресета Mosaro один раз измеряет каждое новое приложение, ненадолго уменьшая "
         "и увеличивая его окно, чтобы ни одна плитка не оказалась меньше, чем позволяет окно.";
}
std::string Texts::autoMode() const { return "Перестраивать плитки, когда окна открываются и закрываются"; }
std::string Texts::autoModeNote() const {
  return "Пресеты также включаются сами, когда подключается монитор и когда вы переходите на другой рабочий "
         "стол.";
}
std::string Texts::change() const { return "Изменить"; }
std::string Texts::checkNow() const { return "Проверить сейчас"; }
std::string Texts::commandLinks() const { return "Ссылки-команды"; }
std::string Texts::mosaroCommand() const { return "Команда mosaro"; }
std::string Texts::mosaroCommandNote(std::string_view path) const {
  // `path` lands in the middle of the text, and the next piece opens with the period that ends its
  // sentence. The commands "mosaro layout 1" and "mosaro action left-half" are typed literally by
  // the user, so they stay as they are in any rewording and must match what the command accepts.
  return concat({"Mosaro выполняет только ссылки, которые команда mosaro подписала не более 30 секунд назад. "
                 "Команду Mosaro записывает при каждом запуске в ",
                 path,
                 ". Вызывайте её по этому пути или положите ссылку на неё в папку из PATH. Например, "
                 "mosaro layout 1 включает первый пресет, а mosaro action left-half двигает окно в фокусе "
                 "в левую половину. Без аргументов команда перечисляет, что умеет."});
}
std::string Texts::countAppTime() const { return "Считать, какими приложениями я пользуюсь дольше всего"; }
std::string Texts::countAppTimeNote() const {
  // Repeats the 30 days and the promise of local storage from usageAskText(), for users who turn
  // counting on in the settings and have not seen that question.
  return "Главное приложение получает больше места. Данные хранятся 30 дней, только на этом компьютере.";
}
std::string Texts::dark() const { return "Тёмное"; }
std::string Texts::dividers() const { return "Разделители между окнами"; }
std::string Texts::dividersNote() const {
  return "Ручка на границе плиток: потяните её — соседние окна изменят размер.";
}
std::string Texts::done() const { return "Готово"; }
std::string Texts::eraseCounted() const { return "Стереть всё подсчитанное"; }
std::string Texts::gestureHints() const { return "Подсказки к жестам"; }
std::string Texts::gestureHintsNote() const { return "Показываются, пока вы сами не попробуете жест."; }
std::string Texts::hotkeys() const { return "Сочетания клавиш"; }
std::string Texts::hotkeysTaken(std::string_view list) const {
  // `list` is already joined into one string. An empty one would leave a colon directly before the
  // period, so the text makes sense just when at least one shortcut is taken.
  return concat({"Заняты другой программой и не работают: ", list, "."});
}
std::string Texts::language() const { return "Язык"; }
std::string Texts::launch() const { return "Запуск"; }
std::string Texts::launchAtLoginNote() const {
  return "Mosaro открывается сам, когда вы входите в систему.";
}
std::string Texts::leftRightHalf() const { return "Левая и правая половина"; }
std::string Texts::light() const { return "Светлое"; }
std::string Texts::liveResize() const { return "Менять размер окон во время перетаскивания"; }
std::string Texts::liveResizeNote() const {
  // Describes the state with the switch off, because the label liveResize() already says what
  // happens when it is on.
  return "Когда выключено, при перетаскивании разделителя двигаются только контуры плиток, а окна встают на "
         "место, когда вы его отпускаете. Некоторые приложения подтормаживают, если менять их размер на "
         "ходу.";
}
// Builds the clock text from a time that is already local; no zone is applied here. Weekday 2, day
// 5, month 3, hour 9 and minute 7 give "Ср 5 мар. 9:07".
std::string Texts::menuBarClock(std::chrono::local_seconds time) const {
  // Monday comes first because ClockFields::weekday counts from 0 for Monday. Moving Sunday to the
  // front would shift every weekday by one.
  static constexpr std::string_view kWeekdays[] = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};
  // The short forms are those used after a day number, which is why May is "мая", a whole word
  // with no period. The array starts at 0 and months at 1, hence the subtraction below.
  static constexpr std::string_view kMonths[] = {"янв.", "февр.", "мар.", "апр.", "мая", "июн.",
                                                 "июл.", "авг.", "сент.", "окт.", "нояб.", "дек."};
  const ClockFields clock = clockFields(time);
  // The hour is printed without a leading zero and the minute with one, so seven minutes past nine
  // is 9:07 and not 9:7.
  return concat({kWeekdays[clock.weekday], " ", number(clock.day), " ", kMonths[clock.month - 1], " ",
                 number(clock.hour), ":", twoDigits(clock.minute)});
}
// Shift is left out of the list on purpose of meaning: a combination with Shift alone does not
// satisfy this message.
std::string Texts::needModifier() const { return "Нужна клавиша Ctrl, Alt или Super."; }
std::string Texts::noShortcut() const { return "Нет"; }
std::string Texts::noSystemTiling() const { return "Не давать оконному менеджеру раскладывать окна у краёв экрана"; }
std::string Texts::noSystemTilingNote() const {
  // Says where snapping is switched off, since that setting belongs to the window manager, and
  // then what Mosaro does by itself: it takes back a window that was in a tile.
  return "Прилипание окон к краям экрана настраивается в оконном менеджере: выключите его там. Mosaro "
         "возвращает окно из плитки, которое что-то другое прилепило к краю экрана.";
}
std::string Texts::nothingCounted() const { return "Пока ничего не подсчитано."; }
std::string Texts::openSettings() const { return "Открыть настройки"; }
std::string Texts::presetByNumber() const { return "Пресет по номеру"; }
std::string Texts::pressShortcut() const { return "Нажмите сочетание…"; }
// Key names stay in Latin letters as printed on the keys, while spaceKey() and returnKey() are
// given in Russian.
std::string Texts::recordHint() const { return "Esc — отмена · Backspace — очистить"; }
std::string Texts::recordingAllowed() const { return "✓ Снимки окон доступны"; }
std::string Texts::recordingNeeded() const {
  // Composite is the X extension that keeps window contents off screen, where they can be read as
  // pictures. The text names the effect of its absence too: windows still move, but in one jump.
  return "Для снимков окон нужно расширение Composite X-сервера. Пока его нет, окна перескакивают на место.";
}
std::string Texts::replace() const { return "Заменить"; }
std::string Texts::smoothMoves() const { return "Плавно перемещать окна"; }
std::string Texts::smoothMovesNote() const {
  // Answers the privacy question that window pictures raise: they stay in memory and last no
  // longer than the animation. A change to how pictures are kept has to be reflected here.
  return "Окна плавно встают на место. Снимки окон хранятся только в памяти и только на время анимации.";
}
std::string Texts::tabBar() const { return "Полоса вкладок"; }
std::string Texts::tabBarInside() const { return "Внутри окна"; }
std::string Texts::tabBarLastUsed() const { return "Как в прошлый раз"; }
std::string Texts::tabBarNote() const {
  return "Где появляется полоса вкладок новой стопки. Полосу вкладок можно перетащить внутрь окна или "
         "наружу.";
}
std::string Texts::tabBarOutside() const { return "Снаружи окна"; }
std::string Texts::takenBy(std::string_view caps, std::string_view title) const {
  // The key combination comes first and the action that holds it second. With "Ctrl+Alt+Left" and
  // the text of leftHalf() it reads "Ctrl+Alt+Left уже стоит на «Левая половина»."
  return concat({caps, " уже стоит на «", title, "»."});
}
std::string Texts::thirds() const { return "Трети экрана"; }
std::string Texts::thisWeek() const { return "За неделю"; }
std::string Texts::today() const { return "Сегодня"; }
std::string Texts::topBottomHalf() const { return "Верхняя и нижняя половина"; }
std::string Texts::twoThirds() const { return "Две трети экрана"; }
std::string Texts::updateReadyNote(std::string_view version) const {
  return concat({"Доступна версия ", version, "."});
}
std::string Texts::updates() const { return "Обновления"; }
std::string Texts::updatesNote() const { return "Mosaro проверяет обновления раз в день."; }
std::string Texts::updatesOffNote() const { return "Эта сборка не обновляется: она собрана для разработки."; }
std::string Texts::version(std::string_view version, std::string_view build) const {
  // Inside the method `version` means the parameter, which hides the method of the same name. The
  // build goes in brackets added here, so it is passed bare.
  return concat({"Версия ", version, " (", build, ")"});
}
std::string Texts::weekStats() const { return "Статистика за неделю"; }
std::string Texts::weekStatsNote() const {
  // States what is counted as well as how long it is kept: seconds with the app in front and the
  // computer in use, and no window titles. It has to stay in step with usageAskText().
  return "Считаются только секунды, пока приложение на переднем плане, а компьютер используется. Без "
         "заголовков окон, только на этом компьютере, 30 дней.";
}
std::string Texts::windows() const { return "Окна"; }

// Displays page.

std::string Texts::applyNow() const { return "Применить сейчас"; }
std::string Texts::askedOnConnect() const { return "Mosaro спросит при следующем подключении."; }
std::string Texts::builtInDark() const {
  // The shortcut Ctrl+Alt+Super+D is written into the literal, so the text does not follow a
  // different key assignment. The second way out, a new session, is there for a user with no
  // monitor to connect.
  return "Если встроенный дисплей остался тёмным, подключите монитор и включите дисплей в меню Mosaro или "
         "сочетанием Ctrl+Alt+Super+D. Без монитора выйдите из системы и войдите снова или перезагрузите "
         "компьютер: новый сеанс начинается со включённым встроенным дисплеем.";
}
std::string Texts::builtInSafety() const {
  // Lists three events that bring the built-in display back: the monitor goes away, the computer
  // sleeps, or Mosaro quits. It is a promise to the user, so a change to those rules has to change
  // this text.
  return "Если монитор отключится, компьютер перейдёт в режим сна или Mosaro завершится, встроенный дисплей "
         "сам включится снова.";
}
std::string Texts::builtInStillOn() const { return "Встроенный дисплей всё ещё включён"; }
std::string Texts::builtInUnavailable() const {
  return "Этот дисплейный сервер не позволяет выключать встроенный дисплей.";
}
// Lower case, like mainDisplay(), notConnected() and settingsSaved(), because these are short
// states shown beside a display's name and not sentences.
std::string Texts::displayOff() const { return "выключен"; }
std::string Texts::mainDisplay() const { return "основной"; }
std::string Texts::newMonitor() const { return "Новый монитор"; }
std::string Texts::newMonitorNote() const {
  return "Mosaro спрашивает, выключать ли встроенный дисплей, пока этот монитор подключён.";
}
std::string Texts::notConnected() const { return "не подключён"; }
std::string Texts::onConnect() const { return "При подключении"; }
std::string Texts::refreshRate() const { return "Частота обновления"; }
std::string Texts::restoreOnConnect() const { return "Восстанавливать при подключении"; }
std::string Texts::restoreOnConnectNote() const {
  // The fragment after the colon names two things that are restored, the monitor's chosen mode and
  // the places of windows outside a preset. Windows inside a preset are left out of the promise.
  return "После подключения монитора и после сна: разрешение и частота обновления, выбранные для монитора, "
         "и места окон вне пресета.";
}
std::string Texts::screenResolution() const { return "Разрешение"; }
std::string Texts::settingsSaved() const { return "настройки сохранены"; }
std::string Texts::toggleByHand() const { return "Включать и выключать вручную"; }
std::string Texts::turnOffBuiltIn() const { return "Выключать встроенный дисплей"; }
std::string Texts::whileConnected(std::string_view name) const {
  // The name has no quotation marks here, unlike in connectedTitle(), and the closing period makes
  // the note a full sentence.
  return concat({"Пока подключён ", name, "."});
}

// Desktops page.

std::string Texts::addDesktopNote() const {
  return "Чтобы добавить или удалить рабочий стол, измените число рабочих столов в настройках оконного "
         "менеджера.";
}
std::string Texts::askOnSwitch() const { return "Спрашивать при переходе"; }
std::string Texts::desktopsNote() const {
  return "Когда вы переходите на рабочий стол, включается его пресет. На каждом экране у рабочего стола "
         "может быть свой пресет.";
}
std::string Texts::elsewhere(std::string_view name, std::string_view list) const {
  // `list` is one finished string, joined by the caller. "Там" refers back to the display in
  // `name`, so the two arguments must describe the same display.
  return concat({name, " не подключён. Там: ", list, "."});
}
std::string Texts::noDesktops() const { return "Оконный менеджер не сообщил список рабочих столов."; }
std::string Texts::notChosen() const { return "Не выбран"; }
std::string Texts::now() const { return "сейчас"; }
std::string Texts::windowsStay() const { return "Окна остаются на местах"; }

// Trash page and app picker.

std::string Texts::allApps() const { return "Все приложения"; }
std::string Texts::deleteNow() const { return "Удалить сейчас"; }
std::string Texts::deletesIn(int days) const {
  // _days() supplies both the number and the noun: 7 gives "Удалится через 7 дней", 2 gives "через
  // 2 дня" and 1 gives "через 1 день". Its forms fit after "через" because the accusative of this
  // noun equals its nominative.
  return concat({"Удалится через ", _days(days)});
}
std::string Texts::findApp() const { return "Найти приложение"; }
std::string Texts::nothingFound() const { return "Ничего не найдено"; }
std::string Texts::restore() const { return "Восстановить"; }
std::string Texts::running() const { return "Запущенные"; }
std::string Texts::trashEmpty() const { return "Корзина пуста."; }
std::string Texts::trashNote() const {
  // Names two ways into the trash: deletion by the user, and a week without use for presets that
  // still have an automatic name. Giving a preset a name of its own therefore exempts it from the
  // second.
  return "Удалённые пресеты лежат здесь 7 дней, а потом удаляются навсегда. Пресеты с автоматическим "
         "названием, которыми не пользовались неделю, попадают сюда сами.";
}
std::string Texts::trashRailNote() const {
  return "Корзина появляется в боковой панели, только когда в ней что-то есть.";
}

// Names and labels built outside the views: templates, stack sides, display targets, usage, key caps,
// display errors.

std::string Texts::asSystem() const { return "Как в системе"; }
std::string Texts::displayConfigRefused() const { return "X-сервер не разрешил изменить настройки экрана"; }
std::string Texts::displayNotApplied(int code) const {
  // The code is printed in decimal as received, so that it can be quoted or looked up.
  // displayRefused() is the sister text for a request that was turned down, while this one is for
  // a change that did not take effect.
  return concat({"X-сервер не применил изменение (код ", number(code), ")"});
}
std::string Texts::displayOffUnsupported() const { return "Этот дисплейный сервер не позволяет выключать экраны"; }
std::string Texts::displayRefused(int code) const {
  return concat({"X-сервер отказал (код ", number(code), ")"});
}
std::string Texts::externalMonitor() const { return "Внешний монитор"; }
std::string Texts::grid() const { return "Сетка 2 × 2"; }
std::string Texts::hoursMinutes(int h, int m) const {
  // Prints both parts as given, with no padding and no carrying: 2 and 5 give "2 ч 5 мин", and 75
  // minutes would stay 75. The caller splits the total into hours and minutes first.
  return concat({number(h), " ч ", number(m), " мин"});
}
std::string Texts::hz(int n) const {
  return concat({number(n), " Гц"});
}
std::string Texts::laptopScreen() const { return "Экран ноутбука"; }
// Used for a time that minutes() would have to show as "0 мин".
std::string Texts::lessThanMinute() const { return "меньше минуты"; }
std::string Texts::mainAndTabs() const { return "Главное + вкладки"; }
std::string Texts::mainScreen() const { return "Основной экран"; }
// The limit of 12 is part of the literal and has to be kept equal to the limit the editor applies.
std::string Texts::maxTiles() const { return "Уже 12 плиток — это максимум"; }
std::string Texts::minutes(int m) const {
  return concat({number(m), " мин"});
}
std::string Texts::monitorSized(int w, int h) const {
  // Takes whole numbers, unlike minSize() and maxSize(), and formats them itself. It makes a name
  // out of the size, such as "Монитор 1920 × 1080".
  return concat({"Монитор ", number(w), " × ", number(h)});
}
std::string Texts::noBuiltInDisplay() const { return "Не удалось найти встроенный экран"; }
std::string Texts::noExternalMonitor() const {
  return "Нет внешнего монитора: единственный экран нельзя выключить";
}
std::string Texts::oneWindow() const { return "Одно окно"; }
std::string Texts::sideAuto() const { return "Авто"; }
std::string Texts::sideBottom() const { return "Снизу"; }
std::string Texts::sideLeft() const { return "Слева"; }
std::string Texts::sideRight() const { return "Справа"; }
std::string Texts::sideTop() const { return "Сверху"; }
std::string Texts::spaceKey() const { return "Пробел"; }
// The other word-labelled keys keep the names printed on the keys, as Russian keyboards and desktops do.
std::string Texts::returnKey() const { return "Ввод"; }
std::string Texts::split() const { return "Разделить"; }
std::string Texts::threeColumns() const { return "Три колонки"; }
std::string Texts::tooLow(int n) const {
  // `n` is the smallest height a half may have, not the height of the tile: the message is about
  // the result of a split. tooNarrow() says the same for width, so the choice between them follows
  // the direction of the split.
  return concat({"Плитка слишком низкая: половина была бы ниже ", number(n), " pt"});
}
std::string Texts::tooNarrow(int n) const {
  return concat({"Плитка слишком узкая: половина была бы уже ", number(n), " pt"});
}
std::string Texts::twoColumns() const { return "Две колонки"; }
std::string Texts::wideCenter() const { return "Широкий центр"; }

}  // namespace mosaro
