; The sample drive's stand-in for SYSTEM\VGALOGO.LGO. Its header tells the
; stand-in loader where the picture starts; two near jumps follow it:
;   LOGO_SHOW   ds:si = a whole 4-bit run-length picture (the loader has
;               walked its codes): VGA mode 12h, the picture's palette, the
;               picture drawn from the top left corner, cut at 640 x 480.
;   LOGO_CLOSE  al = 0: back to text mode at once; else first waits for a
;               key or about three seconds.
; Both keep every register but ax and the flags. The code runs wherever it
; is loaded: it holds no absolute address, and its buffers are on the stack.
%include "stand_in_layout.inc"

        cpu 186

SCREEN_WIDTH    equ 640
SCREEN_HEIGHT   equ 480
PLANE_LINE      equ SCREEN_WIDTH / 8
WAIT_TICKS      equ 55              ; the BIOS timer ticks 18.2 times a second

; Offsets inside the picture.
BMP_DATA_OFFSET equ 10
BMP_INFO_SIZE   equ 14
BMP_WIDTH       equ 18
BMP_HEIGHT      equ 22
BMP_COLOURS     equ 46
FILE_HEADER     equ 14

; The drawing's frame below bp: the screen row of the line being decoded,
; its four planes, and the line itself, one byte a pixel.
ROW             equ -2
PLANES          equ ROW - 4 * PLANE_LINE
LINE            equ PLANES - SCREEN_WIDTH

start:
        db LOGO_SIGNATURE
        dw routine_end - start
        jmp near show
        jmp near close
        db 13, 10, "Kavrin stand-in logo routine - not Windows.", 13, 10
        db "Made by kavrin-samplegen for the sample drive.", 13, 10, 1Ah

show:
        push bx
        push cx
        push dx
        push si
        push di
        push bp
        push es
        mov bp, sp
        add sp, LINE
        mov ax, 0012h
        int 10h
        call identity_attributes
        call load_palette
        call draw
        mov sp, bp
        pop es
        pop bp
        pop di
        pop si
        pop dx
        pop cx
        pop bx
        ret

close:
        test al, al
        jz .text_mode
        push bx
        push es
        mov bx, 40h
        mov es, bx
        mov bx, [es:6Ch]
.wait:
        mov ah, 1
        int 16h
        jnz .key
        sti
        hlt                     ; until the next interrupt, the timer's at the latest
        mov ax, [es:6Ch]
        sub ax, bx              ; wraps at midnight and ends the wait early
        cmp ax, WAIT_TICKS
        jb .wait
        jmp .waited
.key:
        xor ah, ah              ; the key is taken, so DOS does not see it
        int 16h
.waited:
        pop es
        pop bx
.text_mode:
        mov ax, 0003h
        int 10h
        ret

; The attribute controller's sixteen palette registers to 0..15, and its
; colour select to 0, so that pixel value i shows DAC entry i.
identity_attributes:
        mov dx, 3DAh
        in al, dx               ; the address/data flip-flop to address
        mov dx, 3C0h
        xor al, al
.register:
        out dx, al
        out dx, al
        inc ax
        cmp al, 16
        jb .register
        mov al, 14h
        out dx, al
        xor al, al
        out dx, al
        mov al, 20h             ; the palette is set: the screen shows again
        out dx, al
        ret

; The picture's colour table, blue, green, red and a spare byte a colour,
; into DAC entries 0..15 at 6 bits a component. Colours the table does not
; hold, or that would lie inside the pixel data, stay black.
; si: the picture.
load_palette:
        mov bx, si
        mov cx, 16
        mov ax, [si + BMP_COLOURS]
        cmp word [si + BMP_COLOURS + 2], 0
        jne .counted
        test ax, ax
        jz .counted
        cmp ax, cx
        jae .counted
        mov cx, ax
.counted:
        mov ax, [si + BMP_DATA_OFFSET]
        sub ax, FILE_HEADER
        sub ax, [si + BMP_INFO_SIZE]
        jb .none
        cmp word [si + BMP_INFO_SIZE + 2], 0
        jne .none
        shr ax, 2
        cmp ax, cx
        jae .room
        mov cx, ax
.room:
        add si, FILE_HEADER
        add si, [bx + BMP_INFO_SIZE]
        jmp .load
.none:
        xor cx, cx
.load:
        mov dx, 3C8h
        xor al, al
        out dx, al
        inc dx
        mov ah, 16
.colour:
        jcxz .black
        mov al, [si + 2]
        call .component
        mov al, [si + 1]
        call .component
        mov al, [si]
        call .component
        add si, 4
        dec cx
        jmp .next
.black:
        xor al, al
        out dx, al
        out dx, al
        out dx, al
.next:
        dec ah
        jnz .colour
        mov si, bx
        ret
.component:
        shr al, 2
        out dx, al
        ret

; Decodes the run-length codes into one line at a time, bottom line first,
; and puts each line on the screen when it ends.
; si: the picture; bx: the column; di: the line.
draw:
        lea di, [bp + LINE]
        mov ax, [si + BMP_HEIGHT]
        dec ax
        mov [bp + ROW], ax
        add si, [si + BMP_DATA_OFFSET]
        xor bx, bx
        call clear_line
.next:
        lodsw
        test al, al
        jz .escape
        mov cl, al              ; a run: al pixels of the two colours in ah,
        xor ch, ch              ; high nibble first, by turns
        mov al, ah
        shr al, 4
        and ah, 0Fh
.run:
        call put
        xchg al, ah
        loop .run
        jmp .next
.escape:
        cmp ah, 1
        jb .end_of_line
        je .end_of_bitmap
        cmp ah, 2
        je .delta
        mov cl, ah              ; as many pixels as ah gives, two to a byte,
        xor ch, ch              ; then a byte to make the bytes a whole word
        push si
.literal:
        lodsb
        mov ah, al
        shr al, 4
        and ah, 0Fh
        call put
        dec cx
        jz .literal_done
        mov al, ah
        call put
        loop .literal
.literal_done:
        pop ax
        sub ax, si
        and ax, 1
        add si, ax
        jmp .next
.delta:
        lodsw                   ; al columns to the right, ah lines up
        xor cx, cx
        xchg cl, al
        add bx, cx
        xchg cl, ah
        jcxz .next
        call flush
        sub [bp + ROW], cx
        call clear_line
        jmp .next
.end_of_line:
        call flush
        dec word [bp + ROW]
        xor bx, bx
        call clear_line
        jmp .next
.end_of_bitmap:
        jmp flush

; The pixel al at column bx of the line, unless it is off the screen.
put:
        cmp bx, SCREEN_WIDTH
        jae .off
        mov [di + bx], al
.off:
        inc bx
        ret

; The line at di to black (ds = ss in a .COM program).
clear_line:
        push cx
        push di
        push ds
        pop es
        mov cx, SCREEN_WIDTH / 2
        xor ax, ax
        rep stosw
        pop di
        pop cx
        ret

; The line at di into its four planes, then those into video memory at
; the frame's row, through the sequencer's map mask, a plane at a time.
flush:
        mov ax, [bp + ROW]
        cmp ax, SCREEN_HEIGHT
        jae .off
        push bx
        push cx
        push si
        push di
        mov si, di
        lea di, [bp + PLANES]
        mov cx, PLANE_LINE
.byte:
        push cx
        mov cx, 8
.pixel:
        lodsb
        shr al, 1
        rcl bl, 1
        shr al, 1
        rcl bh, 1
        shr al, 1
        rcl dl, 1
        shr al, 1
        rcl dh, 1
        loop .pixel
        mov [di], bl
        mov [di + PLANE_LINE], bh
        mov [di + 2 * PLANE_LINE], dl
        mov [di + 3 * PLANE_LINE], dh
        inc di
        pop cx
        loop .byte
        lea si, [bp + PLANES]
        mov ax, [bp + ROW]
        mov di, PLANE_LINE
        mul di
        mov di, ax
        mov ax, 0A000h
        mov es, ax
        mov dx, 3C4h
        mov al, 2               ; the map mask
        out dx, al
        inc dx
        mov al, 1
.plane:
        out dx, al
        push di
        mov cx, PLANE_LINE
        rep movsb
        pop di
        shl al, 1
        cmp al, 10h
        jb .plane
        mov al, 0Fh
        out dx, al
        pop di
        pop si
        pop cx
        pop bx
.off:
        ret
routine_end:
