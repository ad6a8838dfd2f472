import { useEffect, useRef, useState } from 'preact/hooks';
import { useDialogFocus } from '../ui/useDialogFocus';
import { tutorialSlides } from './slides';

export interface TutorialProps {
  onComplete: () => void;
}

/**
 * The introduction shown over the whole page: eight slides with a dot per
 * slide, Back, Skip and Next ("Get Started" on the last). Skipping and
 * finishing both end it through `onComplete`.
 *
 * The page beneath stays in place, so keyboard focus is kept inside the card
 * while it is shown.
 */
export function Tutorial({ onComplete }: TutorialProps) {
  const [index, setIndex] = useState(0);
  const card = useRef<HTMLDivElement>(null);
  const forward = useRef<HTMLButtonElement>(null);
  const slide = tutorialSlides[index];
  const last = index === tutorialSlides.length - 1;

  useDialogFocus(card);
  // The card opens at its top, Skip and the dots in sight, even where larger
  // text leaves Next below its fold.
  useEffect(() => forward.current?.focus({ preventScroll: true }), []);

  const goTo = (target: number) => {
    // Back is disabled on the first slide; a focused Back would drop the focus there.
    if (target === 0 && document.activeElement?.classList.contains('tutorial-prev')) forward.current?.focus();
    setIndex(target);
  };

  return (
    <div class="tutorial-overlay">
      <div
        class="tutorial-card ornamental-card"
        ref={card}
        role="dialog"
        aria-modal="true"
        aria-labelledby="tutorial-title"
        aria-describedby="tutorial-description"
      >
        <button type="button" class="tutorial-skip" onClick={onComplete}>
          Skip
        </button>

        <div class="tutorial-progress">
          {tutorialSlides.map((_, n) => (
            <button
              key={n}
              type="button"
              class={`tutorial-dot${n === index ? ' active' : n < index ? ' completed' : ''}`}
              aria-label={`Go to slide ${n + 1}`}
              aria-current={n === index ? 'step' : undefined}
              onClick={() => goTo(n)}
            />
          ))}
        </div>

        <div class="tutorial-icon" aria-hidden="true">
          {slide.icon}
        </div>
        <h2 class="tutorial-title" id="tutorial-title">
          {slide.title}
        </h2>
        <p class="tutorial-subtitle">{slide.subtitle}</p>
        <p class="tutorial-description" id="tutorial-description">
          {slide.description}
        </p>

        {slide.features && (
          <ul class="tutorial-features">
            {slide.features.map((feature) => (
              <li key={feature.label} class="tutorial-feature">
                <span class="tutorial-feature-icon" aria-hidden="true">
                  {feature.icon}
                </span>
                <span class="tutorial-feature-label">{feature.label}</span>
              </li>
            ))}
          </ul>
        )}

        <div class="tutorial-nav">
          <button
            type="button"
            class="tutorial-nav-btn tutorial-prev"
            disabled={index === 0}
            onClick={() => goTo(Math.max(0, index - 1))}
          >
            Back
          </button>
          <span class="tutorial-counter">
            {index + 1} / {tutorialSlides.length}
          </span>
          <button
            type="button"
            ref={forward}
            class="tutorial-nav-btn tutorial-next"
            onClick={() => (last ? onComplete() : setIndex(index + 1))}
          >
            {last ? 'Get Started' : 'Next'}
          </button>
        </div>
      </div>
    </div>
  );
}
