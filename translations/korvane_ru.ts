<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>Convert</name>
    <message>
        <source>line %1: a quoted field is not closed</source>
        <translation>строка %1: поле в кавычках не закрыто</translation>
    </message>
    <message>
        <source>holds U+%1, a character no test text may hold; it is left out</source>
        <translation>содержит U+%1 — такого символа в тексте теста быть не может; он опущен</translation>
    </message>
    <message>
        <source>an essay question</source>
        <translation>вопрос-эссе</translation>
    </message>
    <message>
        <source>a true/false question</source>
        <translation>вопрос «верно/неверно»</translation>
    </message>
    <message>
        <source>a numerical question</source>
        <translation>числовой вопрос</translation>
    </message>
    <message>
        <source>a matching question</source>
        <translation>вопрос на соответствие</translation>
    </message>
    <message>
        <source>a short-answer question</source>
        <translation>вопрос с коротким ответом</translation>
    </message>
    <message>
        <source>line %1: the title &apos;::&apos; is not closed</source>
        <translation>строка %1: название «::» не закрыто</translation>
    </message>
    <message>
        <source>line %1: the &apos;{&apos; of the answers is not closed</source>
        <translation>строка %1: «{» ответов не закрыта</translation>
    </message>
    <message>
        <source>line %1: &apos;ask&apos; takes a whole number</source>
        <translation>строка %1: после «ask» нужно целое число</translation>
    </message>
    <message>
        <source>line %1: an answer before any question</source>
        <translation>строка %1: ответ раньше всякого вопроса</translation>
    </message>
    <message>
        <source>line %1: neither a question (&apos;? &apos;), an answer (&apos;+ &apos; or &apos;- &apos;), &apos;ask N&apos; nor a comment (&apos;#&apos;)</source>
        <translation>строка %1: не вопрос («? »), не ответ («+ » или «- »), не «ask N» и не комментарий («#»)</translation>
    </message>
    <message>
        <source>a question of the type &apos;%1&apos;</source>
        <translation>вопрос типа «%1»</translation>
    </message>
    <message>
        <source>the document is not a &lt;quiz&gt;</source>
        <translation>документ — не &lt;quiz&gt;</translation>
    </message>
    <message>
        <source>(line %1) uses the entity &amp;%2;, which is not read: its text is left out</source>
        <translation>(строка %1) сущность &amp;%2; не читается, её текст опущен</translation>
    </message>
    <message>
        <source>the %1 holds %2, which Windows-1251 cannot hold: written as ?</source>
        <translation>%1 содержит %2, а в Windows-1251 такого нет: записано как ?</translation>
    </message>
    <message>
        <source>the %1 is %2 bytes long, more than the %3 a test file holds: cut to %4 bytes after «%5»</source>
        <translation>%1 длиной %2 байт — больше %3, вмещаемых файлом теста: обрезано до %4 байт после «%5»</translation>
    </message>
    <message>
        <source>cannot be read: %1</source>
        <translation>не удаётся прочитать: %1</translation>
    </message>
    <message>
        <source>not a test file: it has no whole first record</source>
        <translation>не файл теста: в нём нет целой первой записи</translation>
    </message>
    <message>
        <source>its first record says %1 questions; a test file holds 1 to %2</source>
        <translation>в первой записи указано вопросов: %1, а в файле теста их от 1 до %2</translation>
    </message>
    <message>
        <source>it holds %1 of the %2 questions its counts say</source>
        <translation>в нём %1 из %2 вопросов, указанных в счётчиках</translation>
    </message>
    <message>
        <source>answer %1 has a line break, which an answer in a test file cannot hold: written as a space</source>
        <translation>в ответе %1 перевод строки, а в ответе файла теста его быть не может: записан пробел</translation>
    </message>
    <message>
        <source>--%1 takes a whole number from %2 to %3, not &apos;%4&apos;</source>
        <translation>--%1 принимает целое число от %2 до %3, а не «%4»</translation>
    </message>
    <message>
        <source>is not UTF-8 text; save it as UTF-8, or give --encoding windows-1251 if a spreadsheet or an old program saved it in Windows-1251</source>
        <translation>это не текст UTF-8; сохраните его в UTF-8 или укажите --encoding windows-1251, если его сохранила в Windows-1251 электронная таблица или старая программа</translation>
    </message>
    <message>
        <source>Put each question&apos;s answers in a random order.</source>
        <translation>Перемешать ответы каждого вопроса.</translation>
    </message>
    <message>
        <source>Seed of the random orders, for a repeatable result.</source>
        <translation>Начальное число случайного порядка — для повторимого результата.</translation>
    </message>
    <message>
        <source>The title line of a .pdf (default: the input&apos;s name).</source>
        <translation>Строка заголовка .pdf (по умолчанию — имя входного файла).</translation>
    </message>
    <message>
        <source>Variants in a .pdf, each with its own question order and key.</source>
        <translation>Число вариантов в .pdf, у каждого свой порядок вопросов и ключ.</translation>
    </message>
    <message>
        <source>The text input&apos;s encoding: utf-8 (the default) or windows-1251, as a Russian spreadsheet saves CSV.</source>
        <translation>Кодировка текстового входа: utf-8 (по умолчанию) или windows-1251 — так русская электронная таблица сохраняет CSV.</translation>
    </message>
    <message>
        <source>The separator of a .csv written: &apos;,&apos; (the default), &apos;;&apos; as a Russian spreadsheet opens by a double-click, or &apos;tab&apos;.</source>
        <translation>Разделитель записываемого .csv: «,» (по умолчанию), «;» — такой русская электронная таблица открывает двойным щелчком, или «tab».</translation>
    </message>
    <message>
        <source>The test to read (.tst .gift .xml .csv .txt).</source>
        <translation>Тест, который нужно прочитать (.tst .gift .xml .csv .txt).</translation>
    </message>
    <message>
        <source>The file to write (.tst .gift .xml .csv .txt .pdf).</source>
        <translation>Файл, который нужно записать (.tst .gift .xml .csv .txt .pdf).</translation>
    </message>
    <message>
        <source>give one INPUT and one OUTPUT file (see --help)</source>
        <translation>укажите один входной файл INPUT и один выходной OUTPUT (см. --help)</translation>
    </message>
    <message>
        <source>%1: cannot read this kind of file; give a .tst, .gift, .xml, .csv or .txt</source>
        <translation>%1: такие файлы не читаются; укажите .tst, .gift, .xml, .csv или .txt</translation>
    </message>
    <message>
        <source>%1: cannot write this kind of file; give a .tst, .gift, .xml, .csv, .txt or .pdf</source>
        <translation>%1: такие файлы не записываются; укажите .tst, .gift, .xml, .csv, .txt или .pdf</translation>
    </message>
    <message>
        <source>%1: is the INPUT as well; write to another file</source>
        <translation>%1: это и входной файл; запишите в другой</translation>
    </message>
    <message>
        <source>--encoding takes utf-8 or windows-1251, not &apos;%1&apos;</source>
        <translation>--encoding принимает utf-8 или windows-1251, а не «%1»</translation>
    </message>
    <message>
        <source>--separator takes &apos;,&apos;, &apos;;&apos; or &apos;tab&apos;, not &apos;%1&apos;</source>
        <translation>--separator принимает «,», «;» или «tab», а не «%1»</translation>
    </message>
    <message>
        <source>%1: no such file</source>
        <translation>%1: нет такого файла</translation>
    </message>
    <message>
        <source>%1: not a regular file</source>
        <translation>%1: это не обычный файл</translation>
    </message>
    <message>
        <source>%1: too large (%2 MiB; the limit is %3 MiB)</source>
        <translation>%1: слишком большой (%2 МиБ, а можно не больше %3 МиБ)</translation>
    </message>
    <message>
        <source>%1: holds no question that can be converted</source>
        <translation>%1: в нём нет ни одного вопроса, который можно перевести</translation>
    </message>
    <message>
        <source>%1: a test of %2 that asks %3 is not one the kit runs: it needs 2 to 300 questions, 1 to 150 asked, and at least twice as many questions as asked; set --ask</source>
        <translation>%1: такой тест (%2, задаётся %3) комплект не запустит: нужно от 2 до 300 вопросов, задавать от 1 до 150 и вопросов хотя бы вдвое больше, чем задаётся; задайте --ask</translation>
    </message>
    <message>
        <source>%1: would be more than %2 pages; print fewer variants or questions (--variants, --ask)</source>
        <translation>%1: вышло бы больше %2 страниц; печатайте меньше вариантов или вопросов (--variants, --ask)</translation>
    </message>
    <message>
        <source>In a .pdf, a sheet of bubbles А–Г after each variant, and after the key a template of each sheet with the right bubbles filled, to lay over a marked sheet.</source>
        <translation>В .pdf: бланк с кружками А–Г после каждого варианта, а после ключа — шаблон каждого бланка с закрашенными верными кружками, чтобы наложить его на заполненный бланк.</translation>
    </message>
    <message>
        <source>Latin %1</source>
        <translation>латинская %1</translation>
    </message>
    <message>
        <source>Cyrillic %1</source>
        <translation>русская %1</translation>
    </message>
    <message>
        <source>no answer letter</source>
        <translation>не буква ответа</translation>
    </message>
    <message>
        <source>answer %1</source>
        <translation>ответ %1</translation>
    </message>
    <message>
        <source>line %1: taken as a header, not a question</source>
        <translation>строка %1: принята за заголовок, а не за вопрос</translation>
    </message>
    <message>
        <source>(line %1) has %2 columns; a row has six: the question, four answers and the right one: dropped</source>
        <translation>(строка %1) столбцов %2, а в строке их шесть: вопрос, четыре ответа и верный; отброшен</translation>
    </message>
    <message>
        <source> (it is %1; Latin «%2» would be answer %3)</source>
        <translation> (это %1; латинская «%2» была бы ответом %3)</translation>
    </message>
    <message>
        <source>(line %1, column 6) «%2» is %3 (%4); the other rows use %5 letters, where «%6» is %7: type the letter again; dropped</source>
        <translation>(строка %1, столбец 6) «%2» — %3 (%4), а в остальных строках буквы — %5, где «%6» — %7: наберите букву заново; отброшен</translation>
    </message>
    <message>
        <source>Latin</source>
        <translation>латинские</translation>
    </message>
    <message>
        <source>Cyrillic</source>
        <translation>русские</translation>
    </message>
    <message>
        <source>first</source>
        <translation>первый</translation>
    </message>
    <message>
        <source>second</source>
        <translation>второй</translation>
    </message>
    <message>
        <source>third</source>
        <translation>третий</translation>
    </message>
    <message>
        <source>fourth</source>
        <translation>четвёртый</translation>
    </message>
    <message>
        <source>has no right answer: no student could answer it right; kept without one — mark it in Korvane</source>
        <translation>нет верного ответа: ни один ученик не ответит на него верно; оставлен без него — отметьте его в Korvane</translation>
    </message>
    <message>
        <source>has no question text; left empty — fill it in Korvane</source>
        <translation>нет текста вопроса; оставлен пустым — впишите его в Korvane</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 и %2</translation>
    </message>
    <message>
        <source>1 answer</source>
        <translation>1 ответ</translation>
    </message>
    <message>
        <source>%1 answers</source>
        <translation>%1 ответа</translation>
    </message>
    <message>
        <source>holds %1; the %2 is left empty — fill it in Korvane</source>
        <translation>в нём %1; %2 оставлен пустым — впишите его в Korvane</translation>
    </message>
    <message>
        <source>holds %1; the %2 are left empty — fill them in Korvane</source>
        <translation>в нём %1; %2 оставлены пустыми — впишите их в Korvane</translation>
    </message>
    <message>
        <source>answer %1 is empty; left empty — fill it in Korvane</source>
        <translation>ответ %1 пуст; оставлен пустым — впишите его в Korvane</translation>
    </message>
    <message>
        <source>(line %1) has %2 right answers; a test question has one: dropped</source>
        <translation>(строка %1) верных ответов %2, а у вопроса теста он один; отброшен</translation>
    </message>
    <message>
        <source>(line %1) has %2; a test question has two to four: dropped</source>
        <translation>(строка %1) %2, а у вопроса теста их от двух до четырёх; отброшен</translation>
    </message>
    <message>
        <source>no answers</source>
        <translation>нет ответов</translation>
    </message>
    <message>
        <source>one answer</source>
        <translation>один ответ</translation>
    </message>
    <message>
        <source>(line %1) answer %2 %3 left out (the kit holds four)</source>
        <translation>(строка %1) ответ %2 %3 опущен (в комплекте их четыре)</translation>
    </message>
    <message>
        <source>(line %1) has no answers in braces: not a multiple-choice question; dropped</source>
        <translation>(строка %1) нет ответов в фигурных скобках — это не вопрос с выбором ответа; отброшен</translation>
    </message>
    <message>
        <source>(line %1) holds more than one set of answers in braces; put a blank line between questions: dropped</source>
        <translation>(строка %1) больше одного набора ответов в фигурных скобках; оставьте пустую строку между вопросами; отброшен</translation>
    </message>
    <message>
        <source>(line %1) is %2, not a multiple-choice one: dropped</source>
        <translation>(строка %1) это %2, а не вопрос с выбором ответа; отброшен</translation>
    </message>
    <message>
        <source>holds a picture, a sound or a file, which the kit cannot show: left out</source>
        <translation>содержит картинку, звук или файл, а комплект не может их показать: опущено</translation>
    </message>
    <message>
        <source>is written in Markdown, which the kit would show with its marks: kept with them</source>
        <translation>написан в Markdown, и комплект показал бы его разметку: оставлен с ней</translation>
    </message>
    <message>
        <source>has feedback, which the kit does not show: left out</source>
        <translation>есть отзыв, а комплект отзывов не показывает: опущен</translation>
    </message>
    <message>
        <source>(line %1) gives %2 for an answer; the kit has only right and wrong answers: it became a wrong answer</source>
        <translation>(строка %1) за ответ даётся %2, а в комплекте ответы только верные и неверные: он стал неверным</translation>
    </message>
    <message>
        <source>has no right answer, which GIFT needs: dropped</source>
        <translation>нет верного ответа, а в GIFT он нужен: отброшен</translation>
    </message>
    <message>
        <source>answer %1 has a line break, which a list answer cannot hold: written as a space</source>
        <translation>в ответе %1 перевод строки, а в ответе списка его быть не может: записан пробел</translation>
    </message>
    <message>
        <source>an embedded-answers (cloze) question</source>
        <translation>вопрос со вложенными ответами (cloze)</translation>
    </message>
    <message>
        <source>a description</source>
        <translation>описание</translation>
    </message>
    <message>
        <source>a calculated question</source>
        <translation>вычисляемый вопрос</translation>
    </message>
    <message>
        <source>(line %1) allows more than one answer; a test question has one right answer: dropped</source>
        <translation>(строка %1) можно выбрать больше одного ответа, а у вопроса теста верный ответ один; отброшен</translation>
    </message>
    <message>
        <source>line %1, column %2: not well-formed XML%3 (%4); export it from Moodle again, or check it in an XML editor</source>
        <translation>строка %1, столбец %2: XML с ошибкой%3 (%4); выгрузите его из Moodle заново или проверьте в редакторе XML</translation>
    </message>
    <message>
        <source> in the entity «&amp;%1»</source>
        <translation> в сущности «&amp;%1»</translation>
    </message>
    <message>
        <source>has no right answer, which Moodle XML needs: dropped</source>
        <translation>нет верного ответа, а в Moodle XML он нужен: отброшен</translation>
    </message>
    <message>
        <source>names answer %1 as the right one; a test question has four: read as none</source>
        <translation>верным назван ответ %1, а у вопроса теста их четыре: прочитан как без верного</translation>
    </message>
    <message>
        <source>question</source>
        <translation>вопрос</translation>
    </message>
    <message>
        <source>1 question</source>
        <translation>вопросов: 1</translation>
    </message>
    <message>
        <source>%1 questions</source>
        <translation>вопросов: %1</translation>
    </message>
    <message>
        <source>Converts a test between formats, chosen by extension: .tst (the kit&apos;s test file), .gift (GIFT),
.xml (Moodle XML), .csv (question,answer1..answer4,right), .txt (a readable list: &apos;? &apos; question
lines, then four answers, &apos;+ &apos; the right one and &apos;- &apos; the others); and writes a printable .pdf.
Every question that cannot be carried over exactly is reported; then nothing is written
unless --lossy is given, which writes what can be written, says what it did to each question
and ends with a total.

Exit status: 0 on success (with --lossy: when the output was written), 1 on refused input or
losses, 2 on a usage error. See man korvane-convert.</source>
        <translation>Переводит тест из формата в формат по расширению: .tst (файл теста комплекта), .gift (GIFT),
.xml (Moodle XML), .csv (question,answer1..answer4,right), .txt (читаемый список: строки
вопроса «? », затем четыре ответа, «+ » верный и «- » остальные); и пишет .pdf для печати.
О каждом вопросе, который нельзя перенести в точности, сообщается; тогда ничего не
записывается, если не указан --lossy: с ним записывается то, что можно, говорится, что сделано
с каждым вопросом, и в конце подводится итог.

Код возврата: 0 при успехе (с --lossy — если результат записан), 1 при отвергнутом входе или
потерях, 2 при ошибке в параметрах. См. man korvane-convert.</translation>
    </message>
    <message>
        <source>Write what can be written, saying what was done to each question that could not be carried over exactly, and a total.</source>
        <translation>Записать то, что можно записать, сказав, что сделано с каждым вопросом, который нельзя перенести в точности, и подвести итог.</translation>
    </message>
    <message>
        <source>Which wrong answers a question of more than four keeps with its right one: &apos;first&apos; (the first three, the default) or &apos;random&apos; (three drawn; --seed repeats them).</source>
        <translation>Какие неверные ответы вопрос с более чем четырьмя ответами сохраняет вместе с верным: «first» (первые три, по умолчанию) или «random» (три случайных; --seed повторяет выбор).</translation>
    </message>
    <message>
        <source>--answers takes first or random, not &apos;%1&apos;</source>
        <translation>--answers принимает first или random, а не «%1»</translation>
    </message>
    <message>
        <source>%1: not written; --lossy would drop %2 and change %3: fix the questions above, or give --lossy to write what can be written</source>
        <translation>%1: не записан; с --lossy было бы отброшено (%2) и изменено %3: исправьте вопросы выше или укажите --lossy, чтобы записать то, что можно</translation>
    </message>
    <message>
        <source>%1: written: %2; dropped %3; changed %4</source>
        <translation>%1: записано (%2); отброшено %3, изменено %4</translation>
    </message>
    <message>
        <source>(line %1, column 6) «%2» is not an answer letter%3: the right answer is 1 to 4, А to Г or A to D (or 0 for none); dropped</source>
        <translation>(строка %1, столбец 6) «%2» — не буква ответа%3: верный ответ — от 1 до 4, от А до Г или от A до D (или 0, если его нет); отброшен</translation>
    </message>
    <message>
        <source>question %1: %2</source>
        <translation>вопрос %1: %2</translation>
    </message>
    <message>
        <source>(line %1) %2</source>
        <translation>(строка %1) %2</translation>
    </message>
    <message>
        <source>longer than a class list of %1 names</source>
        <translation>длиннее списка класса из %1 имён</translation>
    </message>
    <message>
        <source>is not UTF-8 text; save the class list as UTF-8</source>
        <translation>это не текст UTF-8; сохраните список класса в UTF-8</translation>
    </message>
    <message>
        <source>line %1: a name of at most %2 characters, without control characters, is expected</source>
        <translation>строка %1: ожидается имя не длиннее %2 символов, без управляющих символов</translation>
    </message>
    <message>
        <source>holds no name</source>
        <translation>в нём нет ни одного имени</translation>
    </message>
    <message>
        <source>holds more than %1 names</source>
        <translation>в нём больше %1 имён</translation>
    </message>
    <message>
        <source>answer sheets are graded against a test that can be run, and this one cannot: %1</source>
        <translation>бланки проверяются по тесту, который можно пройти, а этот нельзя: %1</translation>
    </message>
    <message>
        <source>answer sheets are graded against the .tst made of this input, and a test of %1 that asks %2 is not one the kit runs</source>
        <translation>бланки проверяются по .tst, сделанному из этого входа, а такой тест (%1, задаётся %2) комплект не запустит</translation>
    </message>
    <message>
        <source>With --answer-sheet, a class list (UTF-8, one name a line): one set of test and sheet per student, the name printed and carried in the sheet&apos;s QR code.</source>
        <translation>С --answer-sheet — список класса (UTF-8, по имени в строке): на каждого ученика свой комплект из теста и бланка, имя напечатано и записано в QR-код бланка.</translation>
    </message>
    <message>
        <source>--roster prints answer sheets: give it with a .pdf OUTPUT and --answer-sheet</source>
        <translation>--roster печатает бланки: укажите его вместе с OUTPUT .pdf и --answer-sheet</translation>
    </message>
    <message>
        <source>%1 (headed «%2»)</source>
        <translation>%1 (с заголовком «%2»)</translation>
    </message>
    <message>
        <source>line %1, column %2: not read — a row holds the question, four answers and the right one</source>
        <translation>строка %1, столбец %2: не прочитан — в строке вопрос, четыре ответа и верный</translation>
    </message>
    <message>
        <source>line %1, columns %2: not read — a row holds the question, four answers and the right one</source>
        <translation>строка %1, столбцы %2: не прочитаны — в строке вопрос, четыре ответа и верный</translation>
    </message>
    <message>
        <source>the class list cannot be read (%1); give --roster a UTF-8 text file, one name a line</source>
        <translation>не удаётся прочитать список класса (%1); укажите в --roster текстовый файл UTF-8, по имени в строке</translation>
    </message>
    <message>
        <source>How many questions a run asks (.tst output: 1 to 150, at most half the questions) or each variant holds (.pdf: 1 to the questions there are); by default what the input says, or else half the questions (.tst) or all (.pdf).</source>
        <translation>Сколько вопросов задаёт один прогон (при выводе в .tst: от 1 до 150, не больше половины вопросов) или сколько их в каждом варианте (.pdf: от 1 до числа вопросов во входе); по умолчанию — сколько указано во входе, а иначе половина вопросов (.tst) или все (.pdf).</translation>
    </message>
    <message>
        <source>--%1 is for a .pdf OUTPUT only; leave it out, or write a .pdf</source>
        <translation>--%1 действует только при записи .pdf; уберите этот параметр или запишите .pdf</translation>
    </message>
    <message>
        <source>%1: --ask %2 is more than the questions the test holds (%3); give --ask from 1 to %3</source>
        <translation>%1: --ask %2 — больше, чем вопросов в тесте (%3); укажите --ask от 1 до %3</translation>
    </message>
</context>
<context>
    <name>FileText</name>
    <message>
        <source>no such file or folder</source>
        <translation>нет такого файла или папки</translation>
    </message>
    <message>
        <source>no permission for the file or its folder</source>
        <translation>нет прав на этот файл или его папку</translation>
    </message>
    <message>
        <source>no space left on the disk or in the quota</source>
        <translation>на диске или в квоте нет места</translation>
    </message>
    <message>
        <source>larger than the 64 MiB a file of the kit may be, or than the system allows</source>
        <translation>файл больше 64 МиБ, допустимых для файла комплекта, или больше, чем разрешает система</translation>
    </message>
    <message>
        <source>a folder, device, FIFO or socket stands under that name</source>
        <translation>под этим именем папка, устройство, FIFO или сокет</translation>
    </message>
    <message>
        <source>the disk is read-only</source>
        <translation>диск доступен только для чтения</translation>
    </message>
    <message>
        <source>the device reported an input/output error</source>
        <translation>ошибка ввода-вывода на устройстве</translation>
    </message>
    <message>
        <source>the file ends early</source>
        <translation>файл кончается раньше времени</translation>
    </message>
    <message>
        <source>another program is saving it</source>
        <translation>его сейчас сохраняет другая программа</translation>
    </message>
    <message>
        <source>an unexpected error</source>
        <translation>непредвиденная ошибка</translation>
    </message>
    <message>
        <source>a symlink of another user, in a folder others may write to: not followed</source>
        <translation>чужая символьная ссылка в папке, куда пишут другие: по ней не записано</translation>
    </message>
</context>
<context>
    <name>QCommandLineParser</name>
    <message>
        <source>Usage: %1</source>
        <translation>Использование: %1</translation>
    </message>
    <message>
        <source>[options]</source>
        <translation>[параметры]</translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>Параметры:</translation>
    </message>
    <message>
        <source>Arguments:</source>
        <translation>Аргументы:</translation>
    </message>
    <message>
        <source>Unknown option &apos;%1&apos;.</source>
        <translation>Неизвестный параметр «%1».</translation>
    </message>
    <message>
        <source>Unknown options: %1.</source>
        <translation>Неизвестные параметры: %1.</translation>
    </message>
    <message>
        <source>Missing value after &apos;%1&apos;.</source>
        <translation>Отсутствует значение после «%1».</translation>
    </message>
    <message>
        <source>Unexpected value after &apos;%1&apos;.</source>
        <translation>Неожиданное значение после «%1».</translation>
    </message>
</context>
<context>
    <name>ReportText</name>
    <message>
        <source>larger than %1 KiB, which no report is</source>
        <translation>больше %1 КиБ, а таких отчётов не бывает</translation>
    </message>
    <message>
        <source>empty</source>
        <translation>пуст</translation>
    </message>
    <message>
        <source>not JSON, or cut short</source>
        <translation>не JSON или обрезан</translation>
    </message>
    <message>
        <source>not a report of the kit</source>
        <translation>не отчёт комплекта</translation>
    </message>
    <message>
        <source>the field &apos;%1&apos; is missing or wrong</source>
        <translation>поле «%1» отсутствует или неверно</translation>
    </message>
</context>
<context>
    <name>Results</name>
    <message>
        <source>the workbook cannot be made</source>
        <translation>не удаётся создать книгу</translation>
    </message>
    <message>
        <source>Reads every report korvane-take left under DIR (at any depth), names each file that is not one,
and prints one line per run: student, start, right/asked, grade, finished. Runs are grouped by
the test taken. -o writes the class&apos;s table and each question&apos;s figures as CSV, a workbook
(.xlsx), PDF or JSON. With --test, reports of an earlier version of that file are matched
question by question.

Exit status: 0 when every file was a report and the output was written; 1 when a file was not
a report (the rest are still read), no report was found, or the output could not be written;
2 on a usage error.
See man korvane-results.</source>
        <translation>Читает все отчёты, оставленные korvane-take в папке DIR (на любой глубине), называет каждый файл,
который не отчёт, и печатает по строке на работу: ученик, начало, верно/задано, оценка,
закончена ли. Работы группируются по тесту. -o записывает таблицу класса и показатели каждого
вопроса в CSV, книгу (.xlsx), PDF или JSON. С --test отчёты по более ранней версии этого файла
сопоставляются по вопросам.

Код возврата: 0, если каждый файл был отчётом и результат записан; 1, если какой-то файл не
отчёт (остальные всё равно прочитаны), не найдено ни одного отчёта или результат не удалось
записать; 2 при ошибке в параметрах.
См. man korvane-results.</translation>
    </message>
    <message>
        <source>Write the class&apos;s results to OUT.xlsx or OUT.csv (a spreadsheet), OUT.pdf (to print) or OUT.json (for scripts).</source>
        <translation>Записать результаты класса в OUT.xlsx или OUT.csv (для электронной таблицы), OUT.pdf (для печати) или OUT.json (для программ).</translation>
    </message>
    <message>
        <source>The separator of a .csv written: &apos;,&apos; (the default), &apos;;&apos; as a Russian spreadsheet opens by a double-click, or &apos;tab&apos;.</source>
        <translation>Разделитель записываемого .csv: «,» (по умолчанию), «;» — такой русская электронная таблица открывает двойным щелчком, или «tab».</translation>
    </message>
    <message>
        <source>The folder the reports are in.</source>
        <translation>Папка, в которой лежат отчёты.</translation>
    </message>
    <message>
        <source>give one folder of reports (see --help)</source>
        <translation>укажите одну папку с отчётами (см. --help)</translation>
    </message>
    <message>
        <source>%1: cannot write this kind of file; give a .xlsx, a .csv, a .pdf or a .json</source>
        <translation>%1: такие файлы не записываются; укажите .xlsx, .csv, .pdf или .json</translation>
    </message>
    <message>
        <source>--separator takes &apos;,&apos;, &apos;;&apos; or &apos;tab&apos;, not &apos;%1&apos;</source>
        <translation>--separator принимает «,», «;» или «tab», а не «%1»</translation>
    </message>
    <message>
        <source>%1: no such folder; give the folder the reports are in</source>
        <translation>%1: нет такой папки; укажите папку, в которой лежат отчёты</translation>
    </message>
    <message>
        <source>%1: not a test that can be run (%2)</source>
        <translation>%1: это не тест, который можно пройти (%2)</translation>
    </message>
    <message numerus="yes">
        <source>%n run(s)</source>
        <translation>
            <numerusform>%n работа</numerusform>
            <numerusform>%n работы</numerusform>
            <numerusform>%n работ</numerusform>
        </translation>
    </message>
    <message>
        <source>finished</source>
        <translation>закончена</translation>
    </message>
    <message>
        <source>not finished</source>
        <translation>не закончена</translation>
    </message>
    <message>
        <source>%1: no report of that test; is it the file the class took?</source>
        <translation>%1: нет ни одного отчёта по этому тесту; тот ли это файл, который проходил класс?</translation>
    </message>
    <message>
        <source>%1: no report found; is it the folder set as results= for korvane-take?</source>
        <translation>%1: не найдено ни одного отчёта; та ли это папка, что указана в results= для korvane-take?</translation>
    </message>
    <message>
        <source>%1: cannot be made (%2); nothing was changed</source>
        <translation>%1: не удаётся создать (%2); ничего не изменено</translation>
    </message>
    <message>
        <source>%1: would be more than 2000 pages; give --test</source>
        <translation>%1: вышло бы больше 2000 страниц; укажите --test</translation>
    </message>
    <message>
        <source>a symbolic link, not followed</source>
        <translation>символическая ссылка, по ней не переходят</translation>
    </message>
    <message>
        <source>not a regular file (a FIFO, device or socket)</source>
        <translation>не обычный файл (FIFO, устройство или сокет)</translation>
    </message>
    <message>
        <source>larger than %1 KiB, which no report is</source>
        <translation>больше %1 КиБ, а таких отчётов не бывает</translation>
    </message>
    <message>
        <source>gone while the folder was read</source>
        <translation>исчез, пока читалась папка</translation>
    </message>
    <message>
        <source>cannot be read: no permission</source>
        <translation>не удаётся прочитать: нет прав</translation>
    </message>
    <message>
        <source>cannot be read (%1)</source>
        <translation>не удаётся прочитать (%1)</translation>
    </message>
    <message>
        <source>%1: students can list, read and delete each other&apos;s reports here; set the folder up as &apos;man korvane-take&apos; says (chgrp &quot;$(id -g)&quot; DIR; chmod 3733 DIR)</source>
        <translation>%1: здесь ученики могут просматривать, читать и удалять отчёты друг друга; настройте папку, как сказано в «man korvane-take» (chgrp &quot;$(id -g)&quot; DIR; chmod 3733 DIR)</translation>
    </message>
    <message>
        <source>%1: a copy of the run in %2; counted once</source>
        <translation>%1: копия работы из %2; учтена один раз</translation>
    </message>
    <message>
        <source>%1: the run of %2, but with other content; not counted (was one of them changed?)</source>
        <translation>%1: та же работа, что в %2, но с другим содержимым; не учтена (не изменили ли один из файлов?)</translation>
    </message>
    <message>
        <source>Only the runs of this test file, with its questions&apos; texts in a PDF, and in a .xlsx its questions&apos; and the test&apos;s figures.</source>
        <translation>Только работы по этому файлу теста, с текстами его вопросов в PDF, а в .xlsx — с показателями его вопросов и теста.</translation>
    </message>
    <message>
        <source>the second score and grade are regraded by the corrected key; questions regraded: %1</source>
        <translation>второй балл и оценка пересчитаны по исправленному ключу; пересчитаны вопросы: %1</translation>
    </message>
    <message>
        <source>--separator applies only to a .csv written with -o; leave it out or give -o OUT.csv</source>
        <translation>--separator действует только на .csv, записываемый с -o; уберите его или укажите -o ФАЙЛ.csv</translation>
    </message>
    <message>
        <source>%1: cannot be opened (%2); give the test file the class took with --test</source>
        <translation>%1: не удаётся открыть (%2); укажите в --test файл теста, который проходил класс</translation>
    </message>
    <message>
        <source>%1: the folder cannot be read (%2); the reports in it are not counted</source>
        <translation>%1: папку не удаётся прочитать (%2); отчёты в ней не учтены</translation>
    </message>
    <message>
        <source>in the temporary folder %1: %2</source>
        <translation>во временной папке %1: %2</translation>
    </message>
</context>
<context>
    <name>Scan</name>
    <message>
        <source>has %1 pages, more than the %2 read from one file</source>
        <translation>в нём %1 страниц, больше %2, читаемых из одного файла</translation>
    </message>
    <message>
        <source>is not a regular file</source>
        <translation>это не обычный файл</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>нет такого файла</translation>
    </message>
    <message>
        <source>is larger than %1 MiB; scan fewer sheets into one file</source>
        <translation>больше %1 МиБ; сканируйте меньше бланков в один файл</translation>
    </message>
    <message>
        <source>cannot be read: no permission</source>
        <translation>не удаётся прочитать: нет прав</translation>
    </message>
    <message>
        <source>is not a PNG, JPEG, TIFF or PDF image that can be read</source>
        <translation>это не изображение PNG, JPEG, TIFF или PDF, которое можно прочитать</translation>
    </message>
    <message>
        <source>%1: cannot be written</source>
        <translation>%1: не удаётся записать</translation>
    </message>
    <message>
        <source>the page cannot be decoded</source>
        <translation>страницу не удаётся декодировать</translation>
    </message>
    <message>
        <source>a sheet of another test (its digest differs)</source>
        <translation>бланк другого теста (хеш другой)</translation>
    </message>
    <message>
        <source>its QR code names row %1, which the test does not have</source>
        <translation>его QR-код называет строку %1, которой нет в тесте</translation>
    </message>
    <message>
        <source>this page was scanned before</source>
        <translation>эта страница уже была отсканирована</translation>
    </message>
    <message>
        <source>the other pages of its sheet do not follow it</source>
        <translation>за ней не идут остальные страницы её бланка</translation>
    </message>
    <message>
        <source>page %1 of a sheet whose page 1 does not come before it</source>
        <translation>страница %1 бланка, перед которой нет его страницы 1</translation>
    </message>
    <message>
        <source>%1&apos;s sheet of variant %2 was scanned before</source>
        <translation>бланк ученика %1 варианта %2 уже был отсканирован</translation>
    </message>
    <message>
        <source>the other pages of its sheet are missing</source>
        <translation>остальных страниц её бланка нет</translation>
    </message>
    <message>
        <source>%1, page %2: its report cannot be written into %3 (%4)</source>
        <translation>%1, стр. %2: его отчёт не удаётся записать в %3 (%4)</translation>
    </message>
    <message>
        <source>%1, page %2: cannot be held for review in %3</source>
        <translation>%1, стр. %2: не удаётся оставить на проверку в %3</translation>
    </message>
    <message>
        <source>already decided</source>
        <translation>уже решено</translation>
    </message>
    <message>
        <source>%1 cannot be read</source>
        <translation>%1 не удаётся прочитать</translation>
    </message>
    <message>
        <source>%1 cannot be written</source>
        <translation>%1 не удаётся записать</translation>
    </message>
    <message>
        <source>the sheet&apos;s report is not whole: %1</source>
        <translation>отчёт по бланку не полон: %1</translation>
    </message>
    <message>
        <source>the four corner marks cannot be found</source>
        <translation>не найдены четыре угловые метки</translation>
    </message>
    <message>
        <source>the QR code cannot be read</source>
        <translation>QR-код не читается</translation>
    </message>
    <message>
        <source>%1: not a folder</source>
        <translation>%1: это не папка</translation>
    </message>
    <message>
        <source>%1: %2 rows still wait for review</source>
        <translation>%1: строк, всё ещё ждущих проверки: %2</translation>
    </message>
    <message>
        <source>The test file the sheets were printed from.</source>
        <translation>Файл теста, по которому напечатаны бланки.</translation>
    </message>
    <message>
        <source>The results folder (default: the current folder).</source>
        <translation>Папка результатов (по умолчанию — текущая папка).</translation>
    </message>
    <message>
        <source>Also write every sheet read back as a page, answers ringed green or red, with the score.</source>
        <translation>Также записать каждый прочитанный бланк страницей: ответы обведены зелёным или красным, с баллом.</translation>
    </message>
    <message>
        <source>Open the rows of DIR waiting for review in a window.</source>
        <translation>Открыть в окне строки из DIR, ждущие проверки.</translation>
    </message>
    <message>
        <source>Scanned pages: .png .jpg .tif .pdf</source>
        <translation>Отсканированные страницы: .png .jpg .tif .pdf</translation>
    </message>
    <message>
        <source>--review takes only the results folder (see --help)</source>
        <translation>--review принимает только папку результатов (см. --help)</translation>
    </message>
    <message>
        <source>give the test the sheets were printed from: --test TEST.tst (see --help)</source>
        <translation>укажите тест, по которому напечатаны бланки: --test TEST.tst (см. --help)</translation>
    </message>
    <message>
        <source>give the scanned files to read (see --help)</source>
        <translation>укажите отсканированные файлы, которые нужно прочитать (см. --help)</translation>
    </message>
    <message>
        <source>%1: --checked writes a .pdf</source>
        <translation>%1: --checked записывает .pdf</translation>
    </message>
    <message>
        <source>%1: no such folder; make it, or give another with --results</source>
        <translation>%1: нет такой папки; создайте её или укажите другую в --results</translation>
    </message>
    <message>
        <source>refused: %1</source>
        <translation>отвергнуто: %1</translation>
    </message>
    <message>
        <source>is an image of %1 × %2 pixels, larger than a page scanned at 600 dpi</source>
        <translation>это изображение %1 × %2 пикселей — больше страницы, отсканированной при 600 dpi</translation>
    </message>
    <message>
        <source>is a locked PDF; save the scan again without a password</source>
        <translation>это PDF с защитой; сохраните скан заново без пароля</translation>
    </message>
    <message>
        <source>is not a PDF that can be read (damaged or cut short); scan the sheets again</source>
        <translation>это не PDF, который можно прочитать (файл повреждён или оборван); отсканируйте бланки заново</translation>
    </message>
    <message>
        <source>is empty; scan the sheets again</source>
        <translation>файл пуст; отсканируйте бланки заново</translation>
    </message>
    <message>
        <source>%1, page %2: %3</source>
        <translation>%1, стр. %2: %3</translation>
    </message>
    <message>
        <source>no display to show the review window on (neither DISPLAY nor WAYLAND_DISPLAY is set); review in the desktop session</source>
        <translation>нет экрана, чтобы показать окно проверки (не заданы ни DISPLAY, ни WAYLAND_DISPLAY); проверяйте в сеансе рабочего стола</translation>
    </message>
    <message>
        <source>pages: %1; sheets written: %2, held for review: %3 (rows: %4; korvane-scan --review %5), refused: %6</source>
        <translation>страниц: %1; бланков записано: %2, ждут проверки: %3 (строк: %4; korvane-scan --review %5), отвергнуто: %6</translation>
    </message>
    <message>
        <source>pages: %1; sheets written: %2, held for review: 0, refused: %3</source>
        <translation>страниц: %1; бланков записано: %2, ждут проверки: 0, отвергнуто: %3</translation>
    </message>
    <message>
        <source>Reads scanned or photographed answer sheets (PNG, JPEG, TIFF, or a scanner&apos;s PDF) printed by
korvane-convert --answer-sheet, and writes one report a sheet into the results folder, as
korvane-take does, for korvane-results. A row whose mark is not clear (two bubbles marked,
or one neither clean nor plainly marked) is never guessed: its sheet waits for review, listed
in review.jsonl, and --review DIR shows those rows to decide. A page that is not a sheet of
the test, or one scanned before, is refused with the reason.

Exit status: 0 when every sheet was written; 1 when a sheet waits for review or was refused,
or the test cannot be read; 2 on a usage error. See man korvane-scan.</source>
        <translation>Читает отсканированные или сфотографированные бланки ответов (PNG, JPEG, TIFF или PDF сканера),
напечатанные korvane-convert --answer-sheet, и записывает по отчёту на бланк в папку результатов,
как korvane-take, для korvane-results. Строка с неясной отметкой (отмечены два кружка или
один ни чистый, ни ясно отмеченный) никогда не угадывается: её бланк ждёт проверки, он указан
в review.jsonl, а --review DIR показывает такие строки, чтобы решить их. Страница, которая не
бланк этого теста или уже была отсканирована, отвергается с указанием причины.

Код возврата: 0, если записан каждый бланк; 1, если бланк ждёт проверки или отвергнут или тест
не читается; 2 при ошибке в параметрах. См. man korvane-scan.</translation>
    </message>
</context>
<context>
    <name>Take</name>
    <message>
        <source>the folder is missing (is the network drive connected?)</source>
        <translation>папки нет (не подключён ли сетевой диск?)</translation>
    </message>
    <message>
        <source>no permission to write to the folder</source>
        <translation>нет прав на запись в папку</translation>
    </message>
    <message>
        <source>the folder is read-only</source>
        <translation>папка доступна только для чтения</translation>
    </message>
    <message>
        <source>no space left on the disk</source>
        <translation>на диске нет места</translation>
    </message>
    <message>
        <source>it is not a folder</source>
        <translation>это не папка</translation>
    </message>
    <message>
        <source>the network drive cannot be reached</source>
        <translation>сетевой диск недоступен</translation>
    </message>
    <message>
        <source>the folder holds too many reports of this name</source>
        <translation>в папке слишком много отчётов с этим именем</translation>
    </message>
    <message>
        <source>&amp;Surname, first name:</source>
        <translation>&amp;Фамилия, имя:</translation>
    </message>
    <message>
        <source>Start the test</source>
        <translation>Начать тест</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>The test was not started</source>
        <translation>Тест не запущен</translation>
    </message>
    <message>
        <source>cannot start the test runner</source>
        <translation>не удаётся запустить программу теста</translation>
    </message>
    <message>
        <source>the runner&apos;s report cannot be read (%1); the run is not kept</source>
        <translation>отчёт программы теста не удаётся прочитать (%1); работа не сохранена</translation>
    </message>
    <message>
        <source> Saving it on this computer failed too (%1): tell the teacher your grade.</source>
        <translation> Сохранить его на этом компьютере тоже не удалось (%1): сообщите учителю оценку.</translation>
    </message>
    <message>
        <source>the report cannot be written to &apos;%1&apos; (%2), nor kept in &apos;%3&apos; (%4)</source>
        <translation>отчёт не удаётся записать в «%1» (%2) и сохранить в «%3» (%4)</translation>
    </message>
    <message>
        <source>The test&apos;s result</source>
        <translation>Результат теста</translation>
    </message>
    <message>
        <source>Keep the run&apos;s report in DIR, the class&apos;s shared folder (default: the &apos;results&apos; key of korvane/take.conf in the XDG config folders, such as /etc/xdg/korvane/take.conf); without either, no report is kept.</source>
        <translation>Сохранить отчёт о работе в DIR, общей папке класса (по умолчанию — ключ «results» файла korvane/take.conf в папках настроек XDG, например /etc/xdg/korvane/take.conf); без того и другого отчёт не сохраняется.</translation>
    </message>
    <message>
        <source>The student&apos;s name for the report (default: asked in a window).</source>
        <translation>Имя ученика для отчёта (по умолчанию спрашивается в окне).</translation>
    </message>
    <message>
        <source>The test file to take.</source>
        <translation>Файл теста, который нужно пройти.</translation>
    </message>
    <message>
        <source>--%1 needs a value (see --help)</source>
        <translation>для --%1 нужно значение (см. --help)</translation>
    </message>
    <message>
        <source>give exactly one test file (see --help)</source>
        <translation>укажите ровно один файл теста (см. --help)</translation>
    </message>
    <message>
        <source>--student needs a name</source>
        <translation>для --student нужно имя</translation>
    </message>
    <message>
        <source>--student takes a name of at most %1 characters</source>
        <translation>для --student нужно имя не длиннее %1 символов</translation>
    </message>
    <message>
        <source>does not exist; give the path of a test file</source>
        <translation>не существует; укажите путь к файлу теста</translation>
    </message>
    <message>
        <source>is not a regular file (a folder, FIFO, socket or device); give a test file</source>
        <translation>не обычный файл (папка, FIFO, сокет или устройство); укажите файл теста</translation>
    </message>
    <message>
        <source>cannot be read; check its permissions</source>
        <translation>не удаётся прочитать; проверьте права на него</translation>
    </message>
    <message>
        <source>holds no test that can be run: %1</source>
        <translation>не содержит теста, который можно пройти: %1</translation>
    </message>
    <message>
        <source>no display to show the test on (neither DISPLAY nor WAYLAND_DISPLAY is set); take it in the desktop session</source>
        <translation>нет экрана, чтобы показать тест (не задан ни DISPLAY, ни WAYLAND_DISPLAY); запустите тест в сеансе рабочего стола</translation>
    </message>
    <message numerus="yes">
        <source>delivered %n waiting report(s) to &apos;%1&apos;</source>
        <translation>
            <numerusform>передан %n ожидавший отчёт в «%1»</numerusform>
            <numerusform>передано %n ожидавших отчёта в «%1»</numerusform>
            <numerusform>передано %n ожидавших отчётов в «%1»</numerusform>
        </translation>
    </message>
    <message>
        <source>cannot ask the student&apos;s name: no display</source>
        <translation>не удаётся спросить имя ученика: нет экрана</translation>
    </message>
    <message>
        <source>cannot make a private folder in &apos;%1&apos;</source>
        <translation>не удаётся создать отдельную папку в «%1»</translation>
    </message>
    <message>
        <source>cannot write the private copy in &apos;%1&apos;</source>
        <translation>не удаётся записать отдельную копию в «%1»</translation>
    </message>
    <message>
        <source>the test runner could not write the run&apos;s report in &apos;%1&apos;; the run is not kept</source>
        <translation>программа теста не смогла записать отчёт о работе в «%1»; работа не сохранена</translation>
    </message>
    <message>
        <source>The test&apos;s result could not be saved: tell the teacher your grade.</source>
        <translation>Результат теста не удалось сохранить: сообщите учителю оценку.</translation>
    </message>
    <message>
        <source>the test runner ended with status 1: it could not run &apos;%1&apos;, or its display went away</source>
        <translation>программа теста завершилась с кодом 1: она не смогла запустить «%1», или пропал её экран</translation>
    </message>
    <message>
        <source>the test runner was ended by signal %1 (was the display closed?)</source>
        <translation>программа теста остановлена сигналом %1 (не закрыт ли экран?)</translation>
    </message>
    <message>
        <source>the waiting folder cannot be written</source>
        <translation>папка ожидания не записывается</translation>
    </message>
    <message>
        <source>question %1</source>
        <translation>вопрос %1</translation>
    </message>
    <message>
        <source>questions %1</source>
        <translation>вопросы %1</translation>
    </message>
    <message>
        <source> — finish the test in Korvane</source>
        <translation> — допишите тест в Korvane</translation>
    </message>
    <message>
        <source>the file is shorter than its %1 questions: it is cut short or was not saved to the end</source>
        <translation>файл короче, чем в нём указано вопросов (%1): он обрезан или сохранён не до конца</translation>
    </message>
    <message>
        <source>: no question text</source>
        <translation>: нет текста вопроса</translation>
    </message>
    <message>
        <source>: an empty answer</source>
        <translation>: пустой ответ</translation>
    </message>
    <message>
        <source>: no right answer</source>
        <translation>: нет правильного ответа</translation>
    </message>
    <message>
        <source>the report of a run left in &apos;%1&apos; cannot be kept in &apos;%2&apos; (%3); it stays there</source>
        <translation>отчёт работы, оставленный в «%1», не удаётся сохранить в «%2» (%3); он остаётся там</translation>
    </message>
    <message>
        <source> It is saved on this computer and will be delivered to that folder, once it can be reached, the next time a test is started.</source>
        <translation> Он сохранён на этом компьютере и будет передан в эту папку, как только она будет доступна, при следующем запуске теста.</translation>
    </message>
    <message>
        <source>the report cannot be written to &apos;%1&apos; (%2); kept in &apos;%3&apos; until it can, then delivered there</source>
        <translation>отчёт не удаётся записать в «%1» (%2); он хранится в «%3», пока это не станет возможно, и тогда будет передан туда</translation>
    </message>
    <message>
        <source>holds a test that cannot be taken whole: %1</source>
        <translation>содержит тест, который нельзя пройти целиком: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n report(s) still wait for &apos;%1&apos;, which cannot be written</source>
        <translation>
            <numerusform>%n отчёт всё ещё ждёт папку «%1», в которую нельзя записать</numerusform>
            <numerusform>%n отчёта всё ещё ждут папку «%1», в которую нельзя записать</numerusform>
            <numerusform>%n отчётов всё ещё ждут папку «%1», в которую нельзя записать</numerusform>
        </translation>
    </message>
    <message>
        <source>cannot write in the private folder &apos;%1&apos;</source>
        <translation>не удаётся записать в отдельную папку «%1»</translation>
    </message>
    <message>
        <source>Takes the multiple-choice test in FILE (a Korvane test file, usually *.tst).

The test is checked first, then runs on a private copy: FILE itself is never written, and may be
read-only.

Exit status: the runner&apos;s own (0 after a test was taken and closed, also when the student
cancels the name); 1 when FILE holds no test that can be run, or one that cannot be taken whole;
2 when FILE, the arguments or the display cannot be used. See man korvane-take.</source>
        <translation>Запускает тест с выбором ответа из файла FILE (файла теста Korvane, обычно *.tst).

Сначала тест проверяется, затем проходится на отдельной копии: сам FILE никогда не
записывается и может быть доступен только для чтения.

Код возврата: тот, с которым завершилась программа теста (0, если тест пройден и закрыт, и
также если ученик отказался вводить имя); 1, если в FILE нет теста, который можно пройти, или
его нельзя пройти целиком; 2, если нельзя использовать FILE, параметры или экран.
См. man korvane-take.</translation>
    </message>
    <message>
        <source>Test “%1”</source>
        <translation>Тест «%1»</translation>
    </message>
    <message>
        <source>The result could not be saved in the class&apos;s folder “%1”: %2.</source>
        <translation>Результат не удалось сохранить в папку класса «%1»: %2.</translation>
    </message>
    <message>
        <source>There is no file “%1”.</source>
        <translation>Файла «%1» нет.</translation>
    </message>
    <message>
        <source>“%1” is not a test file.</source>
        <translation>«%1» — не файл теста.</translation>
    </message>
    <message>
        <source>The file “%1” cannot be read: no permission.</source>
        <translation>Файл «%1» не удаётся прочитать: нет прав.</translation>
    </message>
    <message>
        <source>The file “%1” holds no test that can be taken: %2.</source>
        <translation>В файле «%1» нет теста, который можно пройти: %2.</translation>
    </message>
    <message>
        <source>The test “%1” cannot be taken whole: %2.</source>
        <translation>Тест «%1» нельзя пройти целиком: %2.</translation>
    </message>
    <message>
        <source>the test runner is missing at &apos;%1&apos;: korvane-take runs from an installed tree (the package, or &apos;cmake --install build/release --prefix DIR&apos; from a source build)</source>
        <translation>программы теста нет в «%1»: korvane-take запускается из установленного дерева (из пакета или после «cmake --install build/release --prefix DIR» в сборке из исходников)</translation>
    </message>
    <message>
        <source>cannot open the display &apos;%1&apos;; take the test on the computer&apos;s own screen</source>
        <translation>не удаётся открыть экран «%1»; проходите тест на экране самого компьютера</translation>
    </message>
</context>
<context>
    <name>TestProblem</name>
    <message>
        <source>cannot be opened: %1</source>
        <translation>не удаётся открыть: %1</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>файл пуст</translation>
    </message>
    <message>
        <source>the file is cut short or not a test: it holds no two test records</source>
        <translation>файл обрезан или это не тест: в нём нет двух записей теста</translation>
    </message>
    <message>
        <source>%1 questions, more than %2</source>
        <translation>вопросов %1 — больше %2</translation>
    </message>
    <message>
        <source>%1 questions, fewer than two</source>
        <translation>вопросов %1 — меньше двух</translation>
    </message>
    <message>
        <source>a run must ask 1 to %1 questions, and this one asks %2</source>
        <translation>задавать нужно от 1 до %1 вопросов, а задано %2</translation>
    </message>
    <message>
        <source>%1 questions, and a run asks %2: a test needs at least twice as many questions as it asks</source>
        <translation>вопросов %1, а задавать нужно %2: вопросов должно быть хотя бы вдвое больше</translation>
    </message>
</context>
<context>
    <name>Tool</name>
    <message>
        <source>Show this help and exit.</source>
        <translation>Показать эту справку и выйти.</translation>
    </message>
    <message>
        <source>%1 (see --help)</source>
        <translation>%1 (см. --help)</translation>
    </message>
    <message>
        <source>Show the version and exit.</source>
        <translation>Показать версию и выйти.</translation>
    </message>
    <message>
        <source>cannot be written (%1), and its old content could not be put back: the file is damaged; restore it from a copy</source>
        <translation>не удаётся записать (%1), и прежнее содержимое вернуть не удалось: файл повреждён; восстановите его из копии</translation>
    </message>
    <message>
        <source>cannot be written (%1); nothing was changed</source>
        <translation>не удаётся записать (%1); ничего не изменено</translation>
    </message>
</context>
</TS>
