// @ts-check
// "Publish": the folder scripts/publish-web.sh writes (the player, the game
// with the files it names, an index page that starts it with its title,
// description and preview, its own manifest, icons and offline copy) as one
// zip, with the clearing run beside the game and a link to watch it.
import { zip } from './zip.js';

const enc = new TextEncoder();
// The studio's own files stay out of a published player.
const studioFile = (name) => /^studio|^hopscape-studio/.test(name);

async function fetchBytes(name) {
  const r = await fetch(name, { cache: 'no-cache' });
  if (!r.ok) throw new Error(`${name}: ${r.status} ${r.statusText}`);
  return new Uint8Array(await r.arrayBuffer());
}
async function sha256(bytes) {
  const d = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return [...d].map((x) => x.toString(16).padStart(2, '0')).join('');
}
const escape = (s) => String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
  .replace(/"/g, '&quot;').replace(/'/g, '&#x27;');

// The site's files, as its service worker names them.
async function siteFiles() {
  const text = new TextDecoder().decode(await fetchBytes('sw.js'));
  const names = [];
  for (const m of text.matchAll(/^\s*'([^']+)': \['[0-9a-f]{64}', (?:true|false)\],$/gm)) names.push(m[1]);
  if (!names.length) throw new Error('sw.js names no files');
  return names;
}

// A whole-number short name: whole words within `most` characters.
function short(text, most = 12) {
  if (text.length <= most) return text;
  let words = '';
  for (const w of text.split(/\s+/).filter(Boolean)) {
    if (words.length + w.length + (words ? 1 : 0) > most) break;
    words = words ? `${words} ${w}` : w;
  }
  return words || text.slice(0, most);
}

async function pngOf(canvas) {
  const blob = await new Promise((r) => canvas.toBlob(r, 'image/png'));
  return new Uint8Array(await blob.arrayBuffer());
}
// The icons from the title screen, by whole factors only: 32 (each 7 × 7
// block averaged), 192 (its middle) and 512 (twice its size on its corner
// colour), as publish-web.sh draws them.
async function icons(previewPng) {
  const image = await createImageBitmap(new Blob([previewPng], { type: 'image/png' }));
  const src = document.createElement('canvas');
  src.width = src.height = 224;
  const sg = src.getContext('2d');
  sg.drawImage(image, 0, 0);
  const px = sg.getImageData(0, 0, 224, 224).data;
  const out = {};
  const small = document.createElement('canvas');
  small.width = small.height = 32;
  const g32 = small.getContext('2d');
  const d = g32.createImageData(32, 32);
  for (let y = 0; y < 32; y++) {
    for (let x = 0; x < 32; x++) {
      for (let k = 0; k < 3; k++) {
        let sum = 0;
        for (let dy = 0; dy < 7; dy++) for (let dx = 0; dx < 7; dx++) sum += px[((y * 7 + dy) * 224 + x * 7 + dx) * 4 + k];
        d.data[(y * 32 + x) * 4 + k] = Math.round(sum / 49);
      }
      d.data[(y * 32 + x) * 4 + 3] = 255;
    }
  }
  g32.putImageData(d, 0, 0);
  out['icon-32.png'] = await pngOf(small);
  const mid = document.createElement('canvas');
  mid.width = mid.height = 192;
  mid.getContext('2d').drawImage(src, 16, 16, 192, 192, 0, 0, 192, 192);
  out['icon-192.png'] = await pngOf(mid);
  const big = document.createElement('canvas');
  big.width = big.height = 512;
  const gb = big.getContext('2d');
  gb.imageSmoothingEnabled = false;
  gb.fillStyle = `rgb(${px[0]},${px[1]},${px[2]})`;
  gb.fillRect(0, 0, 512, 512);
  gb.drawImage(src, 32, 32, 448, 448);
  out['icon-512.png'] = await pngOf(big);
  return out;
}

// game: {name, file, title, note, entries: [{name (in the game's folder),
// data}], replay (text), preview (PNG bytes)} -> the zip as a Blob.
async function zipFolder(game) {
  if (!game.preview) throw new Error('no title screen was drawn');
  if (!game.replay) throw new Error('no clearing run');
  const files = new Map();  // top-level name -> bytes
  for (const name of await siteFiles()) {
    if (studioFile(name) || /^(index\.html|games\.json|manifest\.webmanifest|preview\.png|icon-\d+\.png)$/.test(name)) continue;
    files.set(name, await fetchBytes(name));
  }
  files.set('games.json', enc.encode('[]\n'));
  files.set('preview.png', game.preview);
  for (const [name, data] of Object.entries(await icons(game.preview))) files.set(name, data);

  const title = (game.title || '').trim() || game.name;
  const note = (game.note || '').trim();
  const replayName = `${game.name}/${game.name}.hopscape-replay`;
  let page = new TextDecoder().decode(await fetchBytes('index.html'));
  page = page.replace('<title>Hopscape</title>\n',
    `<title>${escape(title)} – Hopscape</title>\n` +
    `<meta name="hopscape-game" content="${escape(game.name)}/${escape(game.file)}">\n` +
    '<meta property="og:type" content="website">\n' +
    `<meta property="og:title" content="${escape(title)}">\n` +
    `<meta property="og:description" content="${escape(note)}">\n` +
    '<meta property="og:image" content="preview.png">\n' +
    '<meta name="twitter:card" content="summary_large_image">\n');
  page = page.replace('<meta name="description" content="Small side-view platform games, played in the browser.">',
    `<meta name="description" content="${escape(note || title)}">`);
  // No studio in a published player; the clearing run to watch instead.
  page = page.replace(/^.*id="studio-link".*\n/m,
    `  <a id="watch-clear" class="button" href="?replay=${escape(encodeURI(replayName))}" data-text="watchClear">Watch a clear</a>\n`);
  page = page.replace(/^.*"studio-link".*\n/gm, '');
  files.set('index.html', enc.encode(page));

  const manifest = JSON.parse(new TextDecoder().decode(await fetchBytes('manifest.webmanifest')));
  Object.assign(manifest, {
    id: './', name: title, short_name: short(title), description: note || title, start_url: './', scope: './',
    icons: [192, 512].map((n) => ({ src: `icon-${n}.png`, sizes: `${n}x${n}`, type: 'image/png' })),
  });
  files.set('manifest.webmanifest', enc.encode(JSON.stringify(manifest, null, 2) + '\n'));

  // The offline copy knows this folder's own files (as the build writes it).
  const names = [...files.keys()].filter((n) => n !== 'games.json').sort();
  let digests = '', list = '';
  for (const n of names) {
    const h = await sha256(files.get(n));
    digests += `${n} ${h}\n`;
    const install = !/\.sf2$|^libfluidsynth|^js-synthesizer|^LICENSE\.fluidsynth|^icon-|^preview\.png$/.test(n);
    list += `\n  '${n}': ['${h}', ${install}],`;
  }
  const build = (await sha256(enc.encode(digests))).slice(0, 12);
  const template = new TextDecoder().decode(await fetchBytes('studio-sw-template.js'));
  files.set('sw.js', enc.encode(template.replace('@HOPSCAPE_BUILD@', build).replace('@HOPSCAPE_FILES@', `${list}\n`)));

  const entries = [...files].sort(([a], [b]) => (a < b ? -1 : 1)).map(([name, data]) => ({ name, data }));
  for (const e of game.entries) entries.push({ name: `${game.name}/${e.name}`, data: e.data });
  entries.push({ name: replayName, data: enc.encode(game.replay) });
  return zip(entries);
}

export { zipFolder, short };
