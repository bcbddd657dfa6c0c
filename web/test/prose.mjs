// The benchmark's prose, byte for byte as bench/bench_support.h's MakeProse makes it for
// codec_bench (the same words, generator and line rule), so both benchmarks time one text.
const kWords = [
  'the', 'of', 'and', 'a', 'to', 'in', 'is', 'was', 'that', 'for', 'it', 'with', 'as', 'his',
  'on', 'be', 'at', 'by', 'had', 'not', 'are', 'but', 'from', 'or', 'have', 'an', 'they',
  'which', 'one', 'you', 'were', 'her', 'all', 'she', 'there', 'would', 'their', 'we', 'him',
  'been', 'has', 'when', 'who', 'will', 'more', 'no', 'if', 'out', 'so', 'said', 'what', 'up',
  'its', 'about', 'into', 'than', 'them', 'can', 'only', 'other', 'new', 'some', 'could',
  'time', 'these', 'two', 'may', 'then', 'do', 'first', 'any', 'my', 'now', 'such', 'like',
  'river', 'morning', 'letter', 'window', 'quietly', 'garden', 'remembered', 'across',
  'village', 'station', 'winter', 'carried', 'lantern', 'harbour', 'slowly', 'answered',
  'mountain', 'beneath', 'travellers', 'promise', 'kitchen'];

// The largest text a picture holds (codec::kMaxTextBytes): it fills 1280 x 1024.
export const kMaxTextBytes = 5233648;
const kLineWidth = 70;
const kMask = (1n << 64n) - 1n;

// xorshift64 from the benchmark's seed.
function makeRandom() {
  let state = 0x9E3779B97F4A7C15n;
  return (bound) => {
    state ^= (state << 13n) & kMask;
    state ^= state >> 7n;
    state ^= (state << 17n) & kMask;
    return Number(state % BigInt(bound));
  };
}

// English-like prose of exactly `bytes` bytes (ASCII), as a Buffer.
export function makeProse(bytes) {
  const next = makeRandom();
  const parts = [];
  let size = 0;
  let column = 0;
  const put = (s) => { parts.push(s); size += s.length; };
  while (size < bytes) {
    const words = 4 + next(14);
    for (let i = 0; i < words; ++i) {
      let word = kWords[next(kWords.length)];
      if (i === 0) word = word[0].toUpperCase() + word.slice(1);
      if (i + 1 === words) word += '.?!.'[next(4)];
      else if (next(9) === 0) word += ',';
      if (column + 1 + word.length > kLineWidth) {
        put('\n');
        column = 0;
        if (next(12) === 0) put('\n');
      } else if (column !== 0) {
        put(' ');
        ++column;
      }
      put(word);
      column += word.length;
    }
  }
  return Buffer.from(parts.join('').slice(0, bytes), 'latin1');
}
