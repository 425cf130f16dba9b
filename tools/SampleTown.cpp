/*
 * Generates the telephone directory of an invented town one entry at a time, drawing its choices
 * from rng_, so adding or moving a draw changes what follows for the same seed. next() serves
 * entries from block_ and, when blockSize_ of them are taken, has makeBlock() fill it with one
 * person or with one organisation of one or more numbers. Both are put together from the weighted
 * tables below, while the taken phones and the counts of organisations made carry over from block
 * to block. Names are fitted to the column widths before they are stored, and untidy() then
 * roughens the copy handed out.
 */
#include "SampleTown.h"

#include <algorithm>
#include <array>
#include <span>

namespace {

using Names = std::span<const std::string_view>;

// The result refers into items, so a caller that passes a temporary must copy it within the same
// expression. An empty span has no element to return.
template <typename T> const T &pick(SplitMix64 &rng, std::span<const T> items)
{
    return items[rng.below(items.size())];
}

// Chooses an item with a chance of its weight out of the sum of weights. The result refers into
// items, which pickVillage() relies on to recover an index.
template <typename T> const T &pickWeighted(SplitMix64 &rng, std::span<const T> items)
{
    std::uint64_t total = 0;
    for (const T &item : items)
        total += item.weight;
    std::uint64_t roll = rng.below(total);
    // The weights lie end to end and the roll falls into one of them. For the categories the sum
    // is 9280; a roll of 7600 leaves 2100 after "г" and 100 after "д", which is below 1200, so "т"
    // is returned.
    for (const T &item : items) {
        if (roll < item.weight)
            return item;
        roll -= item.weight;
    }
    // The roll starts below the total, so the loop has returned by now as long as some weight is
    // above zero.
    return items.back();
}

// Shares of blocks, not of entries: an organisation block holds several entries.
struct CategoryShare {
    // Goes into the Note column as it stands and also decides how makeBlock() and makePerson()
    // build the block.
    std::string_view code;
    // Relative to the sum of the table, not a percentage: 5500 of 9280 is about 59 percent.
    std::uint64_t weight;
};
// By the code below, "г" and "т" are people at town addresses, "д" people in villages, "п"
// organisations in town and "дп" organisations in villages. A new code would be treated as a
// person in town unless those methods learn it.
constexpr CategoryShare categories[] = {
    {"г", 5500}, {"д", 2000}, {"т", 1200}, {"п", 390}, {"дп", 190},
};

struct OddCategory {
    std::string_view code;
    // Kept apart from the code because an empty text and a null one are different values, and the
    // table holds both.
    bool isNull;
};
// Chosen with equal chances by untidy(). None is longer than two characters, the width of the Note
// column.
constexpr OddCategory oddCategories[] = {{"Г", false}, {"Д", false}, {"г.", false}, {"", false}, {"", true}};

struct TownStreet {
    std::string_view name;
    std::uint64_t weight;
    // Chance that an address here has a flat. With 0 the street has houses without flats only,
    // with 100 a flat is always given.
    int flatsPercent;
    // Must stay within three digits: the House column takes four characters and setTownAddress()
    // may add a letter to the number, as in "150А".
    int highestHouse;
};
constexpr TownStreet townStreets[] = {
    {"ул.Ленина", 60, 80, 90},
    {"пр.Мира", 50, 90, 60},
    {"ул.Советская", 40, 60, 80},
    {"ул.Молодёжная", 40, 95, 40},
    {"ул.Гагарина", 35, 85, 50},
    {"ул.Строителей", 35, 95, 30},
    {"ул.Комсомольская", 30, 50, 100},
    {"ул.Пушкина", 25, 20, 120},
    {"ул.Горького", 25, 30, 110},
    {"ул.Кирова", 25, 40, 90},
    {"ул.Чапаева", 20, 5, 140},
    {"ул.Октябрьская", 25, 40, 100},
    {"ул.Первомайская", 20, 10, 130},
    {"ул.Школьная", 15, 10, 70},
    {"ул.Садовая", 20, 0, 150},
    {"ул.Полевая", 15, 0, 120},
    {"ул.Лесная", 15, 0, 90},
    {"ул.Речная", 12, 0, 80},
    {"ул.Заречная", 15, 0, 110},
    {"ул.Зелёная", 12, 0, 95},
    {"ул.Берёзовая", 10, 0, 60},
    {"ул.Железнодорожная", 15, 20, 70},
    {"ул.Вокзальная", 10, 30, 40},
    {"ул.Заводская", 18, 60, 50},
    {"ул.Мичурина", 10, 0, 80},
    {"ул.Некрасова", 12, 10, 90},
    {"ул.Лермонтова", 12, 10, 85},
    {"ул.Толстого", 10, 5, 75},
    {"ул.Чехова", 10, 5, 60},
    {"ул.Свердлова", 15, 50, 70},
    {"ул.Калинина", 12, 20, 90},
    {"ул.Фрунзе", 10, 10, 70},
    {"ул.Куйбышева", 10, 10, 65},
    {"ул.Победы", 25, 70, 60},
    {"ул.Мирославская", 15, 30, 100},
    {"ул.Луговая", 10, 0, 70},
    {"ул.Набережная", 12, 40, 50},
    {"ул.Рабочая", 12, 20, 80},
    {"ул.Энергетиков", 20, 95, 25},
    {"ул.Лётчиков", 8, 0, 45},
    {"ул.Маршала Жукова", 15, 90, 30},
    {"ул.8 Марта", 10, 10, 60},
    {"ул.50 лет Октября", 15, 80, 40},
    {"пер.Садовый", 6, 0, 30},
    {"пер.Школьный", 5, 0, 25},
    {"пер.Озёрный", 5, 0, 20},
    {"пер.Почтовый", 5, 0, 18},
    {"пер.Кооперативный", 5, 0, 22},
    {"пер.Тихий", 4, 0, 15},
    {"пер.Южный", 4, 0, 16},
    {"пл.Революции", 4, 60, 12},
    {"бул.Космонавтов", 15, 95, 24},
    {"мкр.Северный", 30, 100, 35},
    {"ш.Московское", 8, 10, 60},
    // Longer than the column: the old directory keeps it cut at the width.
    {"ул.Имени 50-летия Великой Октябрьской социалистической революции", 3, 90, 20},
};

struct Village {
    std::string_view name;
    std::uint64_t weight;
    // When false, the address is the village name and a house number, and house numbers run to 45
    // instead of 80.
    bool hasStreets;
    // Times 1000, this is the first of the village's thousand numbers: 71 gives 71000 to 71999.
    // Prefixes must differ from one another and stay out of 20 to 69, which the town uses, or
    // places would share numbers.
    int phonePrefix;
};
// The order matters: a kind marked perVillage gives its first organisation to the first village
// here, its second to the next. The length of the table is also the limit of such kinds.
constexpr Village villages[] = {
    {"с.Ольховка", 30, true, 71},   {"с.Покровское", 30, true, 72}, {"с.Никольское", 25, true, 73},
    {"д.Берёзовка", 15, false, 74}, {"д.Малиновка", 10, false, 75}, {"д.Сосновка", 12, false, 76},
    {"с.Дубровка", 18, true, 77},   {"д.Кривцово", 6, false, 78},   {"с.Васильевка", 15, true, 79},
    {"д.Горки", 8, false, 81},      {"пос.Лесной", 20, true, 82},   {"с.Троицкое", 22, true, 83},
    {"д.Ключи", 5, false, 84},      {"д.Выселки", 5, false, 85},    {"с.Знаменка", 16, true, 86},
    {"д.Заозёрье", 7, false, 87},   {"с.Красный Яр", 14, true, 88}, {"д.Новосёлки", 8, false, 89},
};

constexpr std::string_view villageStreets[] = {
    "ул.Центральная", "ул.Садовая",   "ул.Школьная", "ул.Новая",  "ул.Луговая",
    "ул.Молодёжная",  "ул.Колхозная", "ул.Полевая",  "ул.Речная", "пер.Клубный",
};

// Masculine forms, written with ё where it belongs. personName() derives the feminine form and
// spellYo() may turn ё into е, so neither variant needs an entry here.
constexpr std::string_view surnames[] = {
    "Иванов",       "Петров",      "Сидоров",        "Смирнов",    "Кузнецов",
    "Попов",        "Васильев",    "Соколов",        "Михайлов",   "Новиков",
    "Фёдоров",      "Морозов",     "Волков",         "Алексеев",   "Лебедев",
    "Семёнов",      "Егоров",      "Павлов",         "Козлов",     "Степанов",
    "Николаев",     "Орлов",       "Андреев",        "Макаров",    "Никитин",
    "Захаров",      "Зайцев",      "Соловьёв",       "Борисов",    "Яковлев",
    "Григорьев",    "Романов",     "Воробьёв",       "Сергеев",    "Кузьмин",
    "Фролов",       "Александров", "Дмитриев",       "Королёв",    "Гусев",
    "Киселёв",      "Ильин",       "Максимов",       "Поляков",    "Сорокин",
    "Виноградов",   "Ковалёв",     "Белов",          "Медведев",   "Антонов",
    "Тарасов",      "Жуков",       "Баранов",        "Филиппов",   "Комаров",
    "Давыдов",      "Беляев",      "Герасимов",      "Богданов",   "Осипов",
    "Матвеев",      "Титов",       "Марков",         "Миронов",    "Крылов",
    "Куликов",      "Карпов",      "Власов",         "Мельников",  "Денисов",
    "Гаврилов",     "Тихонов",     "Казаков",        "Афанасьев",  "Данилов",
    "Савельев",     "Тимофеев",    "Фомин",          "Чернов",     "Абрамов",
    "Мартынов",     "Ефимов",      "Федотов",        "Щербаков",   "Назаров",
    "Калинин",      "Исаев",       "Чернышёв",       "Быков",      "Маслов",
    "Родионов",     "Коновалов",   "Лазарев",        "Воронин",    "Климов",
    "Филатов",      "Пономарёв",   "Голубев",        "Кудрявцев",  "Прохоров",
    "Наумов",       "Потапов",     "Журавлёв",       "Овчинников", "Трофимов",
    "Леонов",       "Соболев",     "Ермаков",        "Колесников", "Гончаров",
    "Емельянов",    "Никифоров",   "Грачёв",         "Котов",      "Гришин",
    "Ефремов",      "Архипов",     "Громов",         "Кириллов",   "Малышев",
    "Панов",        "Моисеев",     "Румянцев",       "Акимов",     "Кондратьев",
    "Бирюков",      "Горбунов",    "Анисимов",       "Ерёмин",     "Тихомиров",
    "Галкин",       "Лукьянов",    "Михеев",         "Скворцов",   "Юдин",
    "Белоусов",     "Нестеров",    "Симонов",        "Прокофьев",  "Харитонов",
    "Князев",       "Цветков",     "Левин",          "Митрофанов", "Воронцов",
    "Субботин",     "Ёлкин",       "Ёжиков",         "Пугачёв",    "Артёмов",
    "Рыжов",        "Сычёв",       "Толстой",        "Луговой",    "Покровский",
    "Вознесенский", "Успенский",   "Рождественский", "Троицкий",   "Высоцкий",
    "Заболоцкий",   "Белецкий",    "Черных",         "Седых",      "Белых",
    "Долгих",       "Кривых",      "Шевченко",       "Бондаренко", "Коваленко",
    "Ткаченко",     "Кравченко",   "Литвиненко",     "Савченко",   "Лысенко",
    "Гуревич",      "Шульц",       "Миллер",         "Ким",        "Хван",
    "Гайдамак",     "Пак",
};

// Rare enough to be awkward, not rare enough to be missed by a test of the reader.
constexpr std::string_view apostropheSurnames[] = {
    "О'Коннор", "О'Брайен", "О'Нил", "Д'Анжело", "Д'Амато", "Д'Артаньян",
};

struct FeminineEnding {
    std::string_view masculine;
    std::string_view feminine;
};
// No masculine ending here is the tail of another, so the order does not affect the match. A
// surname with none of them, such as "Шевченко" or "Черных", is the same for men and women.
constexpr FeminineEnding feminineEndings[] = {
    {"ский", "ская"}, {"цкий", "цкая"}, {"ой", "ая"},  {"ый", "ая"},  {"ов", "ова"},
    {"ев", "ева"},    {"ёв", "ёва"},    {"ин", "ина"}, {"ын", "ына"},
};

// Letters repeated by how often first names and patronymics start with them.
constexpr std::string_view maleInitials = "АААААААВВВВВВВССССССННННЮЮЮММММИИИИДДДЕЕЕГГППППООККББРЛЛФТЯ";
// Used for a woman's first name; her patronymic takes its letter from maleInitials. Both strings
// must hold two-byte letters alone, since a single one-byte character would shift the letters
// after it out of step.
constexpr std::string_view femaleInitials = "НННННТТТТЛЛЛЛГГГВВВЕЕЕЕОООААААММИИЗЗРРССЮЮКДЯЛ";

constexpr std::string_view professions[] = {
    "Нотариус", "Адвокат", "Ветеринар", "Фельдшер", "Частный извозчик", "Репетитор", "Пенсионер",
};

// Longer than their columns on purpose: cut to the width they give full-width values.
constexpr std::string_view longOfficialNames[] = {
    "Муниципальное бюджетное общеобразовательное учреждение средняя общеобразовательная школа №2",
    "Государственное бюджетное учреждение здравоохранения Мирославская центральная районная больница",
    "Муниципальное унитарное предприятие жилищно-коммунального хозяйства Мирославского района",
    "Общество с ограниченной ответственностью Мирославский комбинат хлебопродуктов",
    "Муниципальное казённое учреждение Управление образования администрации Мирославского района",
    "Государственное казённое учреждение Центр занятости населения города Мирославска",
};
constexpr std::string_view longPositions[] = {
    "Заместитель директора по учебно-воспитательной работе и дополнительному образованию",
    "Заместитель главного врача по медицинскому обслуживанию населения района",
    "Начальник отдела по делам гражданской обороны и чрезвычайным ситуациям администрации",
    "Специалист по охране труда, технике безопасности и пожарной безопасности предприятия",
};

constexpr std::string_view firmPrefixes[] = {
    "Мирославск", "Мирослав", "Ольхов", "Покров", "Никол", "Север", "Юг", "Рус", "Лес", "Агро", "Троиц",
};
constexpr std::string_view firmSuffixes[] = {
    "хлеб", "строй", "торг", "лес", "молоко", "авто", "мебель", "тепло", "сервис", "пром", "снаб", "мяс",
};
// Repeats serve as weights: pick() gives "ООО" three times in five.
constexpr std::string_view firmForms[] = {"ООО", "ООО", "ООО", "ЗАО", "ОАО"};
constexpr std::string_view shopNames[] = {
    "Ромашка",        "Продукты", "Универсам", "Хозтовары",   "Книги",   "Мебель",        "Светлана",
    "Юбилейный",      "Колосок",  "Весна",     "Берёзка",     "Теремок", "Солнечный",     "Автозапчасти",
    "Стройматериалы", "Одежда",   "Обувь",     "Спорттовары", "Цветы",   "Электротовары", "Радуга",
};
constexpr std::string_view cafeNames[] = {
    "Кафе 'Уют'", "Кафе 'Встреча'", "Кафе 'Ласточка'", "Бар 'Огонёк'", "Ресторан 'Русь'", "Столовая 'Минутка'",
};
constexpr std::string_view salonNames[] = {"Локон", "Шарм", "Чародейка", "Улыбка", "Стиль"};
constexpr std::string_view taxiNames[] = {"Вояж", "Пилот", "Экспресс", "Шанс", "Меридиан"};
constexpr std::string_view farmNames[] = {
    "СПК \"Заря\"",           "СПК \"Рассвет\"",          "СПК \"Колос\"",
    "Колхоз \"Путь Ленина\"", "Агрофирма \"Покровская\"", "СХПК \"Нива\"",
};

constexpr std::string_view hospitalPositions[] = {
    "Главный врач",
    "Приёмная",
    "Приёмный покой",
    "Регистратура",
    "Хирургическое отделение",
    "Терапевтическое отделение",
    "Детское отделение",
    "Родильное отделение",
    "Лаборатория",
    "Бухгалтерия",
    "Отдел кадров",
    "Гараж",
    "Вахта",
};
constexpr std::string_view clinicPositions[] = {
    "Заведующая", "Регистратура", "Дежурный врач", "Процедурный кабинет", "Лаборатория", "Вызов врача на дом",
};
constexpr std::string_view ambulancePositions[] = {"Диспетчер", "Старший врач", "Гараж"};
constexpr std::string_view administrationPositions[] = {
    "Глава города", "Приёмная главы", "Заместитель главы", "Общий отдел",  "Отдел образования", "Финансовый отдел",
    "Отдел ЖКХ",    "Архив",          "Юридический отдел", "Отдел кадров",
};
constexpr std::string_view registryPositions[] = {"Заведующая", "Регистрация"};
constexpr std::string_view policePositions[] = {
    "Дежурная часть", "Начальник", "Паспортный стол", "Участковые", "ГИБДД",
};
constexpr std::string_view firePositions[] = {"Дежурный", "Начальник части"};
constexpr std::string_view courtPositions[] = {"Приёмная", "Канцелярия", "Судья"};
constexpr std::string_view stationPositions[] = {
    "Дежурный по станции",
    "Билетная касса",
    "Справочная",
    "Начальник станции",
};
constexpr std::string_view busStationPositions[] = {"Справочная", "Касса", "Диспетчер"};
constexpr std::string_view postPositions[] = {"Начальник", "Операционный зал", "Доставка", "Телеграф"};
constexpr std::string_view utilityPositions[] = {
    "Директор", "Диспетчерская", "Аварийная служба", "Абонентский отдел", "Главный инженер",
};
constexpr std::string_view officePositions[] = {"Начальник", "Приёмная", "Справочная", "Канцелярия"};
constexpr std::string_view culturePositions[] = {
    "Директор", "Вахта", "Художественный руководитель", "Касса", "Администратор",
};
constexpr std::string_view libraryPositions[] = {"Директор", "Абонемент", "Читальный зал", "Детский отдел"};
constexpr std::string_view newspaperPositions[] = {
    "Главный редактор",
    "Отдел писем",
    "Бухгалтерия",
    "Реклама",
};
constexpr std::string_view operatorPositions[] = {
    "Справочная", "Бюро ремонта", "Абонентский отдел", "Директор", "Междугородная",
};
constexpr std::string_view plantPositions[] = {
    "Директор",        "Приёмная директора",
    "Главный инженер", "Главный бухгалтер",
    "Отдел кадров",    "Проходная",
    "Здравпункт",      "Цех №1",
    "Цех №2",          "Цех №3",
    "Отдел снабжения", "Отдел сбыта",
    "Профком",         "Столовая",
};
constexpr std::string_view schoolPositions[] = {
    "Директор", "Приёмная", "Завуч", "Учительская", "Бухгалтерия", "Вахта", "Столовая", "Медпункт",
};
constexpr std::string_view kindergartenPositions[] = {
    "Заведующая", "Методист", "Медсестра", "Кухня", "Бухгалтерия", "Вахта",
};
constexpr std::string_view housingPositions[] = {
    "Начальник", "Диспетчерская", "Мастер", "Бухгалтерия", "Паспортный стол",
};
constexpr std::string_view pharmacyPositions[] = {"Заведующая", "Справочная", "Рецептурный отдел"};
constexpr std::string_view companyPositions[] = {
    "Директор",     "Приёмная",        "Главный инженер", "Главный бухгалтер", "Бухгалтерия",
    "Отдел кадров", "Отдел снабжения", "Диспетчерская",   "Проходная",         "Склад",
    "Гараж",        "Мастерская",      "Магазин",
};
// The first position is always listed, so an empty one in front gives the shop a main number
// without a position, and a second number gets one of the others.
constexpr std::string_view shopPositions[] = {"", "Заведующая", "Товаровед", "Бухгалтерия"};
constexpr std::string_view cafePositions[] = {"", "Администратор", "Заказ столиков", "Директор"};
// One empty text rather than an empty list: makeOrganisation() needs at least one position, both
// for its shuffle and for the length of the block.
constexpr std::string_view noPosition[] = {""};
// Repeated so that a block of two numbers lists the dispatcher at both.
constexpr std::string_view taxiPositions[] = {"Диспетчер", "Диспетчер"};
constexpr std::string_view notaryPositions[] = {"Нотариус"};
constexpr std::string_view soleTraderPositions[] = {"", "Магазин", "Автосервис", "Ремонт обуви", "Ремонт телевизоров"};
constexpr std::string_view villageAdministrationPositions[] = {
    "Глава администрации",
    "Бухгалтерия",
    "Специалист",
    "Паспортный стол",
};
constexpr std::string_view villageSchoolPositions[] = {"Директор", "Учительская", "Столовая", "Кочегарка"};
constexpr std::string_view medicPositions[] = {"Фельдшер"};
constexpr std::string_view villagePostPositions[] = {"", "Начальник"};
constexpr std::string_view clubPositions[] = {"", "Заведующая"};
constexpr std::string_view villageShopPositions[] = {"", "Продавец"};
constexpr std::string_view smallFarmPositions[] = {"", "Контора", "Мастерская"};
constexpr std::string_view farmPositions[] = {
    "Председатель", "Контора",       "Бухгалтерия", "Агроном",  "Зоотехник", "Ветврач",
    "Гараж",        "Мехмастерская", "Ферма",       "Зерноток", "Столовая",
};

// What a NameMaker may draw on. The generator is held by reference, so names drawn by a maker
// advance the same sequence as everything else.
struct NameParts {
    SplitMix64 &rng;
    // Counts from 1 within one kind, so makers that index a table subtract 1.
    int serial;
    std::string_view village;
    // Filled for each kind with a maker, whether or not the maker uses it.
    std::string person;
};
using NameMaker = std::string (*)(NameParts &);

std::string numbered(std::string_view stem, int serial) { return std::string(stem) + std::to_string(serial); }

// Describes one sort of organisation for makeOrganisation(): how it is named, how often it is
// chosen and how many numbers it lists. Exactly one of name and makeName is meant to be given;
// when makeName is set, name is ignored.
struct OrganisationKind {
    std::string_view name{};  // when makeName is null
    NameMaker makeName = nullptr;
    // Relative to the kinds of the same table that are not yet exhausted, so the others are chosen
    // more often once a limited kind has run out.
    std::uint64_t weight = 1;
    int limit = 0;      // how many such organisations the town has; 0 for no bound
    Names positions{};  // the first is always listed
    // The number of entries is drawn between fewest and most, and cut to the number of positions
    // if that is smaller.
    int fewest = 1;
    int most = 1;
    // Makes the number of villages the limit, whatever limit says.
    bool perVillage = false;  // one in each village, in turn
};

// A kind's index here is also its index in cityKindsMade_. At least one kind must have no limit,
// or the weights would sum to zero in a large town; the six unlimited kinds, from the firms on,
// keep 950 in the sum.
const OrganisationKind cityKinds[] = {
    {.name = "Больница городская", .weight = 40, .limit = 1, .positions = hospitalPositions, .fewest = 9, .most = 13},
    {.name = "Поликлиника", .weight = 40, .limit = 1, .positions = clinicPositions, .fewest = 4, .most = 6},
    {.name = "Поликлиника детская", .weight = 40, .limit = 1, .positions = clinicPositions, .fewest = 3, .most = 5},
    {.name = "Скорая помощь", .weight = 40, .limit = 1, .positions = ambulancePositions, .fewest = 2, .most = 3},
    {.name = "Администрация г.Мирославска",
     .weight = 40,
     .limit = 1,
     .positions = administrationPositions,
     .fewest = 8,
     .most = 10},
    {.name = "ЗАГС", .weight = 40, .limit = 1, .positions = registryPositions, .fewest = 1, .most = 2},
    {.name = "Отдел полиции", .weight = 40, .limit = 1, .positions = policePositions, .fewest = 4, .most = 5},
    {.name = "Пожарная часть №14", .weight = 40, .limit = 1, .positions = firePositions, .fewest = 1, .most = 2},
    {.name = "Прокуратура", .weight = 40, .limit = 1, .positions = courtPositions, .fewest = 2, .most = 3},
    {.name = "Суд районный", .weight = 40, .limit = 1, .positions = courtPositions, .fewest = 2, .most = 3},
    {.name = "Станция Мирославск", .weight = 40, .limit = 1, .positions = stationPositions, .fewest = 3, .most = 4},
    {.name = "Автостанция", .weight = 40, .limit = 1, .positions = busStationPositions, .fewest = 2, .most = 3},
    {.name = "Почтамт", .weight = 40, .limit = 1, .positions = postPositions, .fewest = 3, .most = 4},
    {.name = "Горводоканал", .weight = 40, .limit = 1, .positions = utilityPositions, .fewest = 3, .most = 5},
    {.name = "Горэлектросеть", .weight = 40, .limit = 1, .positions = utilityPositions, .fewest = 3, .most = 5},
    {.name = "Теплосеть", .weight = 40, .limit = 1, .positions = utilityPositions, .fewest = 2, .most = 4},
    {.name = "Газовая служба", .weight = 40, .limit = 1, .positions = utilityPositions, .fewest = 3, .most = 4},
    {.name = "Военкомат", .weight = 40, .limit = 1, .positions = officePositions, .fewest = 2, .most = 3},
    {.name = "Налоговая инспекция", .weight = 40, .limit = 1, .positions = officePositions, .fewest = 2, .most = 4},
    {.name = "Пенсионный фонд", .weight = 40, .limit = 1, .positions = officePositions, .fewest = 2, .most = 4},
    {.name = "Дом культуры \"Юность\"",
     .weight = 40,
     .limit = 1,
     .positions = culturePositions,
     .fewest = 2,
     .most = 4},
    {.name = "Кинотеатр \"Октябрь\"", .weight = 40, .limit = 1, .positions = culturePositions, .fewest = 1, .most = 2},
    {.name = "Стадион \"Труд\"", .weight = 40, .limit = 1, .positions = culturePositions, .fewest = 1, .most = 2},
    {.name = "Гостиница \"Мирославск\"",
     .weight = 40,
     .limit = 1,
     .positions = culturePositions,
     .fewest = 1,
     .most = 2},
    {.name = "Библиотека центральная", .weight = 40, .limit = 1, .positions = libraryPositions, .fewest = 2, .most = 4},
    {.name = "Музей краеведческий", .weight = 40, .limit = 1, .positions = libraryPositions, .fewest = 1, .most = 2},
    {.name = "Редакция газеты \"Мирославский вестник\"",
     .weight = 40,
     .limit = 1,
     .positions = newspaperPositions,
     .fewest = 2,
     .most = 4},
    {.name = "ЗАО \"Сетерон\"", .weight = 40, .limit = 1, .positions = operatorPositions, .fewest = 3, .most = 5},
    {.name = "ОАО \"Мирославский машиностроительный завод\"",
     .weight = 40,
     .limit = 1,
     .positions = plantPositions,
     .fewest = 10,
     .most = 14},
    {.name = "ООО \"Мирославскхлеб\"", .weight = 40, .limit = 1, .positions = companyPositions, .fewest = 4, .most = 7},
    {.name = "Банк \"Мирославский\"", .weight = 40, .limit = 1, .positions = officePositions, .fewest = 2, .most = 3},
    {.makeName = [](NameParts &p) { return std::string(longOfficialNames[p.serial - 1]); },
     .weight = 40,
     .limit = static_cast<int>(std::size(longOfficialNames)),
     .positions = companyPositions,
     .fewest = 2,
     .most = 5},
    {.makeName = [](NameParts &p) { return numbered("Школа №", p.serial); },
     .weight = 60,
     .limit = 9,
     .positions = schoolPositions,
     .fewest = 3,
     .most = 6},
    {.makeName = [](NameParts &p) { return numbered("Детский сад №", p.serial); },
     .weight = 60,
     .limit = 14,
     .positions = kindergartenPositions,
     .fewest = 2,
     .most = 4},
    {.makeName = [](NameParts &p) { return numbered("ЖЭУ №", p.serial); },
     .weight = 60,
     .limit = 8,
     .positions = housingPositions,
     .fewest = 2,
     .most = 4},
    {.makeName = [](NameParts &p) { return numbered("Аптека №", p.serial); },
     .weight = 60,
     .limit = 7,
     .positions = pharmacyPositions,
     .fewest = 1,
     .most = 2},
    {.makeName = [](NameParts &p) { return numbered("Отделение связи №", p.serial); },
     .weight = 60,
     .limit = 6,
     .positions = postPositions,
     .fewest = 1,
     .most = 2},
    {.makeName = [](NameParts &p) { return "Нотариус " + p.person; },
     .weight = 40,
     .limit = 4,
     .positions = notaryPositions},
    {.makeName =
         [](NameParts &p) {
             // Three distinct forms, eleven prefixes and twelve suffixes make 396 names such as
             // "ООО "Агропром"", so a large town can repeat one.
             return std::string(pick<std::string_view>(p.rng, firmForms)) + " \""
                    + std::string(pick<std::string_view>(p.rng, firmPrefixes))
                    + std::string(pick<std::string_view>(p.rng, firmSuffixes)) + "\"";
         },
     .weight = 420,
     .positions = companyPositions,
     .fewest = 1,
     .most = 6},
    {.makeName =
         [](NameParts &p) { return "Магазин \"" + std::string(pick<std::string_view>(p.rng, shopNames)) + "\""; },
     .weight = 250,
     .positions = shopPositions,
     .fewest = 1,
     .most = 2},
    {.makeName = [](NameParts &p) { return std::string(pick<std::string_view>(p.rng, cafeNames)); },
     .weight = 60,
     .positions = cafePositions,
     .fewest = 1,
     .most = 2},
    {.makeName =
         [](NameParts &p) {
             return "Парикмахерская \"" + std::string(pick<std::string_view>(p.rng, salonNames)) + "\"";
         },
     .weight = 40,
     .positions = noPosition},
    {.makeName = [](NameParts &p) { return "Такси \"" + std::string(pick<std::string_view>(p.rng, taxiNames)) + "\""; },
     .weight = 30,
     .positions = taxiPositions,
     .fewest = 1,
     .most = 2},
    {.makeName = [](NameParts &p) { return "ИП " + p.person; }, .weight = 150, .positions = soleTraderPositions},
};

// Indexed together with villageKindsMade_. Shops and "КФХ" have no limit, so a weight of 750
// remains after each village has its own institutions and the farm names are used up.
const OrganisationKind villageKinds[] = {
    {.makeName = [](NameParts &p) { return "Администрация " + std::string(p.village); },
     .weight = 100,
     .positions = villageAdministrationPositions,
     .fewest = 2,
     .most = 3,
     .perVillage = true},
    {.makeName = [](NameParts &p) { return "Школа " + std::string(p.village); },
     .weight = 100,
     .positions = villageSchoolPositions,
     .fewest = 1,
     .most = 3,
     .perVillage = true},
    {.makeName = [](NameParts &p) { return "ФАП " + std::string(p.village); },
     .weight = 100,
     .positions = medicPositions,
     .perVillage = true},
    {.makeName = [](NameParts &p) { return "Почта " + std::string(p.village); },
     .weight = 100,
     .positions = villagePostPositions,
     .perVillage = true},
    {.makeName = [](NameParts &p) { return "Клуб " + std::string(p.village); },
     .weight = 100,
     .positions = clubPositions,
     .perVillage = true},
    {.makeName = [](NameParts &p) { return std::string(farmNames[p.serial - 1]); },
     .weight = 100,
     .limit = static_cast<int>(std::size(farmNames)),
     .positions = farmPositions,
     .fewest = 4,
     .most = 8},
    {.makeName =
         [](NameParts &p) {
             // Shops of one name occur in several places, and the village tells them apart.
             return "Магазин \"" + std::string(pick<std::string_view>(p.rng, shopNames)) + "\" "
                    + std::string(p.village);
         },
     .weight = 500,
     .positions = villageShopPositions,
     .fewest = 1,
     .most = 2},
    {.makeName = [](NameParts &p) { return "КФХ " + p.person; },
     .weight = 250,
     .positions = smallFarmPositions,
     .fewest = 1,
     .most = 2},
};

// Clearing isNull is part of the job: entries in block_ are reused, and the text may have been
// left null by an earlier block.
void set(Text &text, std::string_view value)
{
    text.value.assign(value);
    text.isNull = false;
}

// Tells whether a kind has used up its limit. For a perVillage kind the limit is 18, the number of
// villages, so the serial never runs past the end of that table; a limit of 0 otherwise means the
// kind never runs out.
bool exhausted(const OrganisationKind &kind, int made)
{
    const int limit = kind.perVillage ? static_cast<int>(std::size(villages)) : kind.limit;
    return limit != 0 && made >= limit;
}

}  // namespace

// phoneTaken_ is indexed by the phone number itself, and a million flags cover numbers of up to
// six digits. The counters start at zero, one for each kind.
SampleTown::SampleTown(std::uint64_t seed)
    : rng_(seed), phoneTaken_(1'000'000), cityKindsMade_(std::size(cityKinds)),
      villageKindsMade_(std::size(villageKinds))
{
}

// Fills the texts alone and leaves entry.code as it was, so the code is the caller's to assign.
void SampleTown::next(DirectoryEntry &entry)
{
    if (taken_ == blockSize_) {
        makeBlock();
        taken_ = 0;
    }
    entry.texts = block_[taken_++].texts;
    // Works on the caller's copy, so a value blanked here stays intact in the block.
    untidy(entry);
}

// Leaves blockSize_ valid entries at the front of block_. The vector may be longer, since it keeps
// the size of the largest block so far and its strings are reused, so block_.size() must not be
// taken for the number of entries.
void SampleTown::makeBlock()
{
    const std::string_view category = pickWeighted<CategoryShare>(rng_, categories).code;
    if (category == "п" || category == "дп") {
        makeOrganisation(category == "дп");
    } else {
        blockSize_ = 1;
        if (block_.empty())
            block_.resize(1);
        makePerson(block_[0], category);
    }
}

// Writes all seven texts, because the entry may still hold an earlier block's values.
void SampleTown::makePerson(DirectoryEntry &entry, std::string_view category)
{
    set(entry.texts[Surname], personName());
    if (category == "д") {
        const std::size_t village = pickVillage();
        setVillageAddress(entry, village, true);
        // The street and the phone come from the same village, so the number matches the address.
        const int exchange = villages[village].phonePrefix * 1000;
        set(entry.texts[Phone], std::to_string(reservePhone(exchange, exchange + 999)));
    } else {
        setTownAddress(entry);
        // Сетерон's subscribers have six-digit numbers, the town exchange five.
        const int number = category == "т" ? reservePhone(500000, 599999) : reservePhone(20000, 69999);
        set(entry.texts[Phone], std::to_string(number));
    }
    set(entry.texts[Note], category);
    // About one person in a hundred has a profession; for the rest the position is empty or null.
    if (rng_.chance(1, 100))
        set(entry.texts[Position], pick<std::string_view>(rng_, professions));
    else
        setEmpty(entry.texts[Position]);
}

// Chooses a kind that still has organisations to give, names one and lays out its numbers as
// consecutive entries with the same name, address and category. Entries differ in phone and
// position.
void SampleTown::makeOrganisation(bool inVillage)
{
    const std::span<const OrganisationKind> kinds =
        inVillage ? std::span<const OrganisationKind>(villageKinds) : std::span<const OrganisationKind>(cityKinds);
    std::vector<int> &made = inVillage ? villageKindsMade_ : cityKindsMade_;
    // An exhausted kind weighs nothing instead of being removed, which keeps the indexes of kinds
    // and made in step.
    const auto weight = [&](std::size_t i) { return exhausted(kinds[i], made[i]) ? 0 : kinds[i].weight; };
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < kinds.size(); ++i)
        total += weight(i);
    std::size_t index = 0;
    // Same walk as in pickWeighted(), but over weights that change as kinds run out. With weights
    // 40, 0 and 40 a roll of 50 leaves 10, passes the zero and stops at index 2. The total must be
    // above zero for the walk to end within the table.
    for (std::uint64_t roll = rng_.below(total); roll >= weight(index); ++index)
        roll -= weight(index);
    const OrganisationKind &kind = kinds[index];
    // Counted before use, so the first organisation of a kind has serial 1.
    const int serial = ++made[index];

    // Town organisations draw a village too, although their makers do not use it; skipping the
    // draw would change the rest of the town for the same seed.
    const std::size_t village = kind.perVillage ? static_cast<std::size_t>(serial - 1) : pickVillage();
    NameParts parts{rng_, serial, villages[village].name, kind.makeName ? personName() : std::string()};
    std::string name = kind.makeName ? kind.makeName(parts) : std::string(kind.name);
    // The long official names would otherwise exceed the 60 characters that the writer accepts.
    // The cut counts characters, so it cannot split a Cyrillic letter.
    name = firstCodePoints(name, textColumns[Surname].width);
    // Spelled once, before the name is copied, so the whole block agrees on ё or е.
    spellYo(name);

    std::vector<std::string_view> positions(kind.positions.begin(), kind.positions.end());
    // Shuffles the positions behind the first, which keeps its place because the swap partner is
    // at least 1. For i = 3 the partner is 1, 2 or 3. With one or two positions there is nothing
    // to shuffle.
    for (std::size_t i = positions.size() - 1; i > 1; --i)
        std::swap(positions[i], positions[1 + rng_.below(i)]);
    // The cap keeps positions[i] in range below if a kind asks for more numbers than it has
    // positions.
    blockSize_ = std::min<std::size_t>(rng_.between(kind.fewest, kind.most), positions.size());
    if (block_.size() < blockSize_)
        block_.resize(blockSize_);

    // Taken after the resize, which may move the entries and would leave an earlier reference
    // dangling.
    DirectoryEntry &head = block_[0];
    set(head.texts[Surname], name);
    if (inVillage) {
        setVillageAddress(head, village, false);
    } else {
        setTownAddress(head);
        // Offices on the ground floor of a block of flats keep the flat's number.
        if (!head.texts[Flat].value.empty() && !rng_.chance(1, 10))
            setEmpty(head.texts[Flat]);
    }
    set(head.texts[Note], inVillage ? "дп" : "п");

    // The same ranges as for people, so organisations and subscribers compete for the same
    // numbers.
    const int lowest = inVillage ? villages[village].phonePrefix * 1000 : 20000;
    const int highest = inVillage ? lowest + 999 : 69999;
    // Negative until the first number is reserved, so the first is drawn from the whole range.
    int phone = -1;
    for (std::size_t i = 0; i < blockSize_; ++i) {
        DirectoryEntry &entry = block_[i];
        // By now the head also holds its own phone and position; both are overwritten below for
        // each entry.
        if (i > 0)
            entry.texts = head.texts;
        // An organisation's numbers run in a row where the exchange allows.
        phone = reservePhone(lowest, highest, phone < 0 ? -1 : phone + 1);
        set(entry.texts[Phone], std::to_string(phone));

        // About 1.5 percent of the entries get a position from the long list, cut to 70
        // characters, in place of their own. This can happen to the first entry too.
        if (rng_.chance(15, 1000))
            set(entry.texts[Position],
                firstCodePoints(pick<std::string_view>(rng_, longPositions), textColumns[Position].width));
        else if (positions[i].empty())
            setEmpty(entry.texts[Position]);
        else
            set(entry.texts[Position], positions[i]);
        // Unlike the name, each position is spelled on its own, so one block may mix the two
        // spellings. An empty text passes through unchanged, null or not.
        spellYo(entry.texts[Position].value);
    }
}

// Fills street, house and flat. The suffixes added below are limited so that the house and the
// flat stay within four characters each.
void SampleTown::setTownAddress(DirectoryEntry &entry)
{
    const TownStreet &street = pickWeighted<TownStreet>(rng_, townStreets);
    // Cuts the one street whose name is longer than the column. spellYo() swaps letter for letter,
    // so the name still fits afterwards.
    std::string name(firstCodePoints(street.name, textColumns[Street].width));
    spellYo(name);
    set(entry.texts[Street], name);

    std::string house = std::to_string(rng_.between(1, street.highestHouse));
    if (rng_.chance(street.flatsPercent, 100)) {
        // The suffix takes two characters, so it needs a number of at most two digits: "99к3" just
        // fits. The length in bytes serves here because the number is still plain digits.
        if (rng_.chance(4, 100) && house.size() < 3)
            house += "к" + std::to_string(rng_.between(1, 3));
        // One building in five may have flats up to 120, the others up to 60, which makes low
        // numbers more frequent. The longest result, "120А", fills the column.
        std::string flat = std::to_string(rng_.between(1, rng_.chance(1, 5) ? 120 : 60));
        if (rng_.chance(3, 1000))
            flat += "А";
        set(entry.texts[House], house);
        set(entry.texts[Flat], flat);
        // A building with flats gets neither the fraction nor the house letter below.
        return;
    }
    // A fraction needs a number of at most two digits, as in "99/9". When it is refused, the
    // letter still gets its chance, since one character fits even after three digits.
    if (rng_.chance(3, 100) && house.size() < 3)
        house += "/" + std::to_string(rng_.between(1, 9));
    else if (rng_.chance(8, 100))
        house += pick<std::string_view>(rng_, std::array<std::string_view, 3>{"А", "Б", "В"});
    set(entry.texts[House], house);
    // The entry is reused, so an old flat number would otherwise remain.
    setEmpty(entry.texts[Flat]);
}

std::size_t SampleTown::pickVillage()
{
    // Works because pickWeighted() returns a reference into the table itself: the distance from
    // its start is the index. A copy would make the subtraction meaningless.
    return static_cast<std::size_t>(&pickWeighted<Village>(rng_, villages) - villages);
}

// People pass true and get a street wherever the village has streets; organisations pass false and
// get one about half the time. The village and its street share the Street column, as in
// "с.Ольховка, ул.Новая".
void SampleTown::setVillageAddress(DirectoryEntry &entry, std::size_t index, bool mayHaveStreet)
{
    const Village &village = villages[index];
    std::string street(village.name);
    // The order of the tests decides whether a number is drawn: the chance is skipped for villages
    // without streets and for people.
    if (village.hasStreets && (mayHaveStreet || rng_.chance(1, 2)))
        street += ", " + std::string(pick<std::string_view>(rng_, villageStreets));
    spellYo(street);
    set(entry.texts[Street], street);
    set(entry.texts[House], std::to_string(rng_.between(1, village.hasStreets ? 80 : 45)));
    // Flats are rare in villages, about one address in fifty, and numbered 1 or 2.
    if (rng_.chance(2, 100))
        set(entry.texts[Flat], std::to_string(rng_.between(1, 2)));
    else
        setEmpty(entry.texts[Flat]);
}

// Returns a surname, usually followed by initials, as in "Иванова Н.А.". It also supplies the
// owner's name for notaries, sole traders and small farms.
std::string SampleTown::personName()
{
    const bool female = rng_.chance(45, 100);
    // About three names in a thousand carry an apostrophe.
    std::string name(rng_.chance(3, 1000) ? pick<std::string_view>(rng_, apostropheSurnames)
                                          : pick<std::string_view>(rng_, surnames));
    if (female) {
        // Replaces the ending rather than adding to it: "Троицкий" loses "цкий" and gains "цкая".
        // This runs before spellYo(), while ё still stands, hence the separate entry for "ёв".
        for (const FeminineEnding &ending : feminineEndings) {
            if (name.ends_with(ending.masculine)) {
                name.replace(name.size() - ending.masculine.size(), ending.masculine.size(), ending.feminine);
                break;
            }
        }
    }
    spellYo(name);

    // Cyrillic capitals are two bytes in UTF-8.
    const auto initial = [this](std::string_view letters) {
        // Counts in letters and doubles the result, so the offset is always even and a whole
        // letter is taken: a draw of 3 reads bytes 6 and 7, the fourth letter.
        return std::string(letters.substr(2 * rng_.below(letters.size() / 2), 2)) + ".";
    };
    // About one name in a hundred is a bare surname, and about three in a hundred of the rest have
    // a single initial.
    if (rng_.chance(1, 100))
        return name;
    name += " " + initial(female ? femaleInitials : maleInitials);
    // The patronymic comes from the father's name, so its initial is drawn from the male letters
    // for women as well.
    if (!rng_.chance(3, 100))
        name += initial(maleInitials);
    return name;
}

// Returns a number from lowest to highest and marks it as taken. The near argument is a wish: it
// is used if it lies in the range and is free.
int SampleTown::reservePhone(int lowest, int highest, int near)
{
    // A near of -1, or one just past the end, falls back to a random number: after 71999 the wish
    // for 72000 is dropped in a village whose range ends there.
    int number = near >= lowest && near <= highest ? near : rng_.between(lowest, highest);
    // Numbers are unique while the exchange has free ones; huge benchmark towns share them.
    for (int attempt = 0; attempt < 8 && phoneTaken_[number]; ++attempt)
        number = rng_.between(lowest, highest);
    // After eight redraws the number is accepted even if taken. That bounds the work and lets the
    // loop end when the range is full, at the price of a shared number.
    phoneTaken_[number] = true;
    return number;
}

// Leaves no text in the value either way; about 8 percent become null and the rest stay empty
// strings, so a reader of the directory meets both.
void SampleTown::setEmpty(Text &text)
{
    text.value.clear();
    text.isNull = rng_.chance(8, 100);
}

void SampleTown::spellYo(std::string &text)
{
    // Most typists wrote е for ё; the directory keeps both spellings.
    if (rng_.chance(15, 100))
        return;
    for (const auto &[yo, ye] : {std::pair<std::string_view, std::string_view>{"ё", "е"}, {"Ё", "Е"}}) {
        // The search resumes at the letter just replaced, which no longer matches, so it moves on.
        // Searching by bytes is sound, since a UTF-8 character cannot match in the middle of
        // another.
        for (std::size_t at = text.find(yo); at != std::string::npos; at = text.find(yo, at))
            text.replace(at, yo.size(), ye);
    }
}

// Adds irregular values to a finished entry: an odd category in about three of a thousand, and now
// and then a blank column. Each entry is treated separately, so one number of an organisation can
// lose its name while the others keep it.
void SampleTown::untidy(DirectoryEntry &entry)
{
    if (rng_.chance(3, 1000)) {
        const OddCategory &odd = pick<OddCategory>(rng_, oddCategories);
        set(entry.texts[Note], odd.code);
        // Must follow set(), which clears the flag.
        entry.texts[Note].isNull = odd.isNull;
    }
    struct Blank {
        TextColumnIndex column;
        // Out of 10000, so 5 is one surname in two thousand and 30 is three houses in a thousand.
        std::uint64_t perTenThousand;
    };
    static constexpr Blank blanks[] = {{Surname, 5}, {Street, 20}, {House, 30}, {Phone, 15}};
    // The columns are drawn independently, so an entry may lose several at once.
    for (const Blank &blank : blanks) {
        if (rng_.chance(blank.perTenThousand, 10000))
            setEmpty(entry.texts[blank.column]);
    }
}
