import type { ComponentChildren } from 'preact';

export interface IconProps {
  size?: number;
  className?: string;
}

interface FrameProps extends IconProps {
  children: ComponentChildren;
}

interface StrokedProps {
  className?: string;
  width: number;
  height: number;
  viewBox: string;
  strokeWidth: number;
  children: ComponentChildren;
}

/** An inline drawing stroked in the current text colour, with round caps and joins. */
export function StrokedSvg({ className, width, height, viewBox, strokeWidth, children }: StrokedProps) {
  return (
    <svg
      class={className}
      width={width}
      height={height}
      viewBox={viewBox}
      fill="none"
      stroke="currentColor"
      stroke-width={strokeWidth}
      stroke-linecap="round"
      stroke-linejoin="round"
      aria-hidden="true"
    >
      {children}
    </svg>
  );
}

/** The common form of the line icons: 24×24, stroke width 1.5. */
export function LineIcon({ size = 24, className, children }: FrameProps) {
  return (
    <StrokedSvg className={className} width={size} height={size} viewBox="0 0 24 24" strokeWidth={1.5}>
      {children}
    </StrokedSvg>
  );
}

/** Filled shapes in the current text colour, without stroke. */
export function SolidIcon({ size = 24, className, children }: FrameProps) {
  return (
    <svg class={className} width={size} height={size} viewBox="0 0 24 24" fill="currentColor" aria-hidden="true">
      {children}
    </svg>
  );
}
