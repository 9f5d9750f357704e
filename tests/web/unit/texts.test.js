// The pages' texts (web/shared/texts.js and each page's table): the
// reader's language chosen, a text filled in or found in English, both
// languages naming the same texts with the same blanks, and every text a
// page asks for in its table.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pageLanguage, makeTexts } from '../../../web/shared/texts.js';

const web = path.resolve(import.meta.dirname, '../../../web');

// Each page's table, loaded as the page loads it, in a Japanese browser.
Object.defineProperty(globalThis, 'navigator',
  { value: { languages: ['ja-JP', 'en'], language: 'ja-JP' }, configurable: true });
globalThis.document ??= { documentElement: {} };
const player = await import('../../../web/player/texts.js');
const studio = await import('../../../web/studio/texts.js');
const pages = {
  player: { texts: player.default, tables: player.tables },
  studio: { texts: studio.default, tables: studio.tables },
};

test('the reader\'s language: the first of theirs the pages speak', () => {
  const cases = [
    [['ja-JP', 'en-US'], 'ja'], [['en-GB', 'ja'], 'en'], [['fr', 'JA'], 'ja'], [['fr', 'de'], 'en'],
    [[], 'en'], [undefined, 'en'],
  ];
  for (const [languages, lang] of cases) assert.equal(pageLanguage(languages), lang, String(languages));
  assert.equal(pages.player.texts.lang, 'ja');
  assert.equal(globalThis.document.documentElement.lang, 'ja', 'the page says its language');
});

test('a text filled in, else found in English, else its name', () => {
  const { t } = makeTexts({ en: { a: '{0} of {1}', b: 'only English' }, ja: { a: '{1} の {0}' } }, 'ja');
  assert.equal(t('a', 2, 3), '3 の 2');
  assert.equal(t('b'), 'only English');
  assert.equal(t('missing'), 'missing');
});

const blanks = (s) => [...s.matchAll(/\{\d\}/g)].map((m) => m[0]).sort().join('');

test('both languages name the same texts, with the same blanks', () => {
  for (const [page, { tables }] of Object.entries(pages)) {
    assert.deepEqual(Object.keys(tables.ja).sort(), Object.keys(tables.en).sort(), `${page}: the same names in both`);
    for (const [name, text] of Object.entries(tables.en)) {
      assert.equal(blanks(tables.ja[name]), blanks(text), `${page}: ${name}'s blanks`);
    }
  }
});

test('every text a page asks for is in its table', () => {
  const source = (file) => fs.readFileSync(path.join(web, '..', file), 'utf8');
  const marked = (text) => [...text.matchAll(/data-(?:text|title)="(\w+)"/g)].map((m) => m[1]);
  const called = (text) => [...text.matchAll(/\bt\('(\w+)'/g)].map((m) => m[1]);
  const scripts = (folder) => fs.readdirSync(path.join(web, folder)).map((f) => source(`web/${folder}/${f}`));
  const asked = {
    player: [...marked(source('web/index.html')), ...scripts('player').flatMap((s) => [...called(s), ...marked(s)]),
      // The links a published player's page gains.
      ...marked(source('web/studio/publish.js')), ...marked(source('scripts/publish-web.sh'))],
    studio: [...marked(source('web/studio.html')), ...scripts('studio').flatMap(called)],
  };
  for (const [page, names] of Object.entries(asked)) {
    const missing = [...new Set(names)].filter((name) => !(name in pages[page].tables.en));
    assert.deepEqual(missing, [], `${page}: texts asked for and not in its table`);
  }
});
