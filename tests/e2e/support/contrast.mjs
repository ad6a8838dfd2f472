// Contrast of everything the page shows as text or icon, measured in the web
// view from computed colours: the colour each element paints over the ground
// its ancestors paint beneath it.

/**
 * Runs in the page. For every element that draws text (its own text, or the
 * value of a field) or an icon, composes the ground beneath it from its
 * ancestors' backgrounds (alpha and group opacity included) and answers those
 * below the contrast they need: 4.5:1 for text, 3:1 for large text (24 px, or
 * 18.66 px bold) and icons, and `disabledRatio` for controls switched off.
 * Where an ancestor paints a gradient the ground is taken at each of its
 * stops; an image as ground cannot be judged and is answered as such.
 */
const MEASURE = String.raw`
const disabledRatio = arguments[0];
const parse = (text) => {
  const m = /rgba?\(([\d.]+),? ([\d.]+),? ([\d.]+)(?:,? \/? ?([\d.]+%?))?\)/.exec(text);
  if (!m) return null;
  const alpha = m[4] === undefined ? 1 : m[4].endsWith('%') ? parseFloat(m[4]) / 100 : Number(m[4]);
  return [Number(m[1]), Number(m[2]), Number(m[3]), alpha];
};
const over = (top, below) => {
  const alpha = top[3] + below[3] * (1 - top[3]);
  if (alpha === 0) return [0, 0, 0, 0];
  return [0, 1, 2].map((i) => (top[i] * top[3] + below[i] * below[3] * (1 - top[3])) / alpha).concat(alpha);
};
const mix = (layer, backdrop, opacity) => [0, 1, 2].map((i) => layer[i] * opacity + backdrop[i] * (1 - opacity)).concat(1);
const luminance = (c) => {
  const [r, g, b] = c.slice(0, 3).map((v) => {
    const s = v / 255;
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
};
const ratio = (a, b) => {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
};
const hex = (c) => '#' + c.slice(0, 3).map((v) => Math.round(v).toString(16).padStart(2, '0')).join('');

// One layer of the ground per element from the root down: the grounds it may
// paint (one, or one per gradient stop) and its opacity.
const layerOf = (element) => {
  const style = getComputedStyle(element);
  const colour = parse(style.backgroundColor) ?? [0, 0, 0, 0];
  const image = style.backgroundImage;
  let grounds = [colour];
  let undecidable = null;
  if (/url\(/.test(image)) undecidable = 'an image';
  else if (image !== 'none') {
    // Layers listed first paint on top; each gradient may show any of its stops.
    const images = [];
    let depth = 0;
    let start = 0;
    [...image].forEach((ch, i) => {
      if (ch === '(') depth += 1;
      else if (ch === ')') depth -= 1;
      else if (ch === ',' && depth === 0) {
        images.push(image.slice(start, i));
        start = i + 1;
      }
    });
    images.push(image.slice(start));
    for (const layer of images.reverse()) {
      const stops = [...layer.matchAll(/rgba?\([^)]*\)/g)].map((m) => parse(m[0]));
      if (stops.length > 0) grounds = grounds.flatMap((g) => stops.map((stop) => over(stop, g)));
    }
    grounds = [...new Map(grounds.map((g) => [hex(g) + g[3], g])).values()];
  }
  return { grounds, opacity: Number(style.opacity), undecidable };
};

// Every colour the element's pixels can take: painted over each possible
// ground, then each opacity group blended with the ground below it.
const paint = (layers, ink) => {
  const render = (index, backdrop) => {
    if (index === layers.length) return [ink ? over(ink, backdrop) : backdrop];
    const layer = layers[index];
    const out = [];
    for (const ground of layer.grounds) {
      for (const inner of render(index + 1, over(ground, backdrop))) {
        out.push(layer.opacity < 1 ? mix(inner, backdrop, layer.opacity) : inner);
      }
    }
    return out;
  };
  return render(0, [255, 255, 255, 1]);
};

const describe = (element) => {
  const classes = typeof element.className === 'string' ? element.className : element.getAttribute('class') ?? '';
  const own = element.tagName.toLowerCase() + (classes ? '.' + classes.trim().split(/\s+/).join('.') : '');
  const parent = element.parentElement?.closest('[class]');
  return parent ? parent.className.toString().split(' ')[0] + ' > ' + own : own;
};

const shown = (element) => {
  if (element.getClientRects().length === 0) return false;
  const style = getComputedStyle(element);
  return style.visibility !== 'hidden' && style.display !== 'none';
};

const ownText = (element) => {
  if (element.matches('input:not([type=range]):not([type=checkbox]), textarea')) return element.value || element.placeholder;
  if (element.matches('select')) return element.selectedOptions[0]?.textContent ?? '';
  return [...element.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.textContent).join('').trim();
};

// Endless animations (a pulsing icon) are measured at rest, where they start.
const running = document.getAnimations().filter((animation) => animation.playState === 'running');
for (const animation of running) {
  animation.pause();
  animation.currentTime = 0;
}
const faults = [];
const undecided = [];
// A modal overlay covers the page: only what it shows can be read.
const scope = document.querySelector('.first-run-overlay, .tutorial-overlay') ?? document.body;
for (const element of scope.querySelectorAll('*')) {
  if (element.closest('svg') && element.tagName.toLowerCase() !== 'svg') continue;
  if (element.matches('option, script, style')) continue;
  // Pure ornament, which the contrast rules leave out.
  if (element.closest('.ornamental-divider')) continue;
  const isIcon = element.tagName.toLowerCase() === 'svg';
  const text = isIcon ? '' : ownText(element);
  if (!isIcon && !text) continue;
  if (!shown(element)) continue;
  const style = getComputedStyle(element);
  let ink;
  if (isIcon) {
    // An icon draws in its stroke, or in its fill where it has no stroke.
    ink = parse(style.stroke) ?? parse(style.fill);
    if (!ink || ink[3] === 0) ink = parse(style.fill);
    if (!ink) continue;
  } else {
    ink = parse(element.matches('input, textarea') && !element.value ? getComputedStyle(element, '::placeholder').color : style.color);
  }
  const chain = [];
  for (let node = element; node && node !== document.documentElement.parentNode; node = node.parentElement) chain.unshift(node);
  const layers = chain.map(layerOf);
  if (layers.some((layer) => layer.opacity === 0)) continue;
  const blocked = layers.find((layer) => layer.undecidable);
  if (blocked) {
    undecided.push(describe(element) + ': ' + blocked.undecidable + ' beneath, not judged');
    continue;
  }
  const inked = paint(layers, ink);
  const ground = paint(layers, null);
  if (new Set(ground.map(hex)).size > 1) {
    undecided.push(describe(element) + ': a gradient beneath, judged at each of its ' + new Set(ground.map(hex)).size + ' stops');
  }
  let worst = Infinity;
  let pair = null;
  inked.forEach((colour, i) => {
    const r = ratio(colour, ground[i]);
    if (r < worst) [worst, pair] = [r, [colour, ground[i]]];
  });
  const size = parseFloat(style.fontSize);
  const bold = Number(style.fontWeight) >= 700;
  const large = size >= 24 || (size >= 18.66 && bold);
  const disabled = element.closest(':disabled') !== null;
  const needed = disabled ? disabledRatio : isIcon || large ? 3 : 4.5;
  if (worst + 0.005 < needed) {
    faults.push(describe(element) + ' "' + (isIcon ? 'icon' : text.slice(0, 30)) + '" ' + hex(pair[0]) + ' on ' +
      hex(pair[1]) + ': ' + worst.toFixed(2) + ' < ' + needed);
  }
}
for (const animation of running) animation.play();
return { faults: [...new Set(faults)], undecided: [...new Set(undecided)] };
`;

/** What falls below the contrast it needs in the view shown now, in the theme shown now. */
export const contrastFaults = (driver, { disabledRatio }) => driver.executeScript(MEASURE, disabledRatio);

/** Waits until nothing on the page moves: no transition or animation changes a colour under the measurement. */
export const settled = (driver) =>
  driver.wait(
    () => driver.executeScript('return document.getAnimations().filter((a) => a.effect?.getComputedTiming().iterations !== Infinity).length === 0'),
    15000,
    'waiting for the page to come to rest',
  );
